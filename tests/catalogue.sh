#!/usr/bin/env bash
# The English catalogue: every message the sources translate (as
# po/extract.sh finds them) has its English text in po/en.po, nothing in
# po/en.po is left over from a message that is gone or marked fuzzy, and
# msgfmt passes the catalogue with its checks (format strings of the same
# conversions as their German ones, a well-formed header). Skipped (77)
# where gettext is missing.
#
# Use: tests/catalogue.sh SRCDIR
set -euo pipefail
src=$(cd "$1" && pwd)
command -v xgettext >/dev/null && command -v msgattrib >/dev/null || { echo "gettext fehlt"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

"$src/po/extract.sh" "$src" "$work/armplot.pot"
grep -q '^msgid "..*"$\|^msgid ""$' "$work/armplot.pot" || fail "keine Meldung gefunden"
# The catalogue merged with the messages of the sources: an entry without
# English is a message not yet translated, an obsolete one is left over.
msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" "$src/po/en.po" "$work/armplot.pot"
# (msgattrib prints the header first, up to its blank line.)
missing=$(msgattrib --untranslated --no-obsolete "$work/merged.po" | sed '1,/^$/d')
[ -z "$missing" ] || fail "Meldungen ohne Englisch:"$'\n'"$missing"
stale=$(msgattrib --only-obsolete "$work/merged.po" | sed '1,/^$/d')
[ -z "$stale" ] || fail "Einträge in po/en.po ohne Meldung:"$'\n'"$stale"
! grep -q '^#, .*fuzzy' "$src/po/en.po" || fail "unsichere (fuzzy) Einträge in po/en.po"
msgfmt --check --statistics -o /dev/null "$src/po/en.po" 2>"$work/fmt" || fail "msgfmt: $(cat "$work/fmt")"
echo "Katalog in Ordnung: $(cat "$work/fmt")"
