#!/usr/bin/env bash
# Writes the template of every message the programs translate, as xgettext
# finds them in the sources by the functions that translate them: tr() and
# N_() (a text in a table), dgettext() in the window module, and the
# printing functions that translate their format string themselves. The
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
    --keyword=tr --keyword=N_ --keyword=dgettext:2 \
    --keyword=callerror:1 \
    -o "$out" $files
