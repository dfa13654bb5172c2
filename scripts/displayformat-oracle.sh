#!/usr/bin/env bash
# Regenerates the expected texts of tests/import/formats/data/displayformat.tsv: writes every
# code and value of the table into a workbook (tests/tools/displayformat-book),
# lets LibreOffice save it as CSV with each cell as shown under en-US
# settings, and stores those texts in the table's last column, with the
# LibreOffice version in the header. Rows marked "keep" in their fifth column
# follow the spreadsheet programs where LibreOffice differs: their stored text
# stays. The tests only read the table; they never run LibreOffice.
#
# Usage: scripts/displayformat-oracle.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
table=tests/import/formats/data/displayformat.tsv
cmake --build "$build" --target displayformat-book >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tests/tools/displayformat-book" "$table" "$work/displayformat.xlsx"
# A profile of its own, so a running LibreOffice of the user is not involved.
soffice -env:UserInstallation=file://"$work/profile" --headless \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true' \
  --outdir "$work" "$work/displayformat.xlsx" >/dev/null
version=$(soffice -env:UserInstallation=file://"$work/profile" --version | head -n1)

python3 - "$table" "$work/displayformat.csv" "$version" <<'PY'
import csv, sys
table, shown, version = sys.argv[1:4]
with open(shown, newline='', encoding='utf-8') as f:
    texts = [r[0] if r else '' for r in csv.reader(f)]
out, row = [], 0
with open(table, encoding='utf-8') as f:
    lines = f.read().split('\n')
if lines and lines[-1] == '':
    lines.pop()
for line in lines:
    if line.startswith('// Expected texts written by '):
        continue
    if line.startswith('//') or not line:
        out.append(line)
        continue
    fields = line.split('\t')
    while len(fields) < 4:
        fields.append('')
    text = texts[row] if row < len(texts) else ''
    row += 1
    if len(fields) > 4 and fields[4] == 'keep':
        if fields[3] != text:
            print(f'kept: {fields[0]!r} {fields[2]!r}: {fields[3]!r} (LibreOffice: {text!r})', file=sys.stderr)
    else:
        fields[3] = text
    out.append('\t'.join(fields))
header = f'// Expected texts written by {version}, en-US, cells as shown.'
i = 0
while i < len(out) and out[i].startswith('//'):
    i += 1
out.insert(i, header)
with open(table, 'w', encoding='utf-8') as f:
    f.write('\n'.join(out) + '\n')
PY
