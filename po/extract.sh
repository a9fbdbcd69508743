#!/usr/bin/env bash
# Writes the template of every message the programs translate, as xgettext
# finds them in the sources by the functions that translate them: tr(),
# trn() (a text with a count), N_() (a text in a table), dgettext() in the
# window module, and the printing functions that translate their format
# string themselves (the generator's callerror, the checker's finding and
# turningpoint). The
# texts drawn into the picture are never among them.
#
# A new or changed message goes into the English catalogue with
#   po/extract.sh . /tmp/armplot.pot && msgmerge -U po/en.po /tmp/armplot.pot
# and its English text is written into po/en.po.
#
# Use: po/extract.sh SRCDIR OUT.pot
set -euo pipefail
src=$(cd "$1" && pwd)
out=$2
cd "$src"
dirs=()
for d in viewer tools gfx platform plot scene export trajectory; do
    [ -d "$d" ] && dirs+=("$d")
done
files=$(find "${dirs[@]}" -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --no-location --sort-output \
    --package-name=armplot --msgid-bugs-address=armplot \
    --keyword=tr --keyword=trn:1,2 --keyword=N_ --keyword=dgettext:2 \
    --keyword=callerror:1 --keyword=finding:4 --keyword=turningpoint:5 \
    -o "$out" $files
