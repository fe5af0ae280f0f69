#!/bin/sh
# tovrin-cli in each language, as a user's shell starts it.
#   cli-language.sh TOVRIN_CLI
# The locale and TOVRIN_LANGUAGE choose the language of the system's texts;
# --language beats both; the program's own words and the JSON keys stay.
set -u
cli=$1
demo=$(dirname "$cli")/demo.hex
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run NAME ENV... -- ARGS...: stdout to $work/NAME.out, stderr to $work/NAME.err
    name=$1; shift
    set -- env -u LC_ALL -u LC_MESSAGES -u LANG -u TOVRIN_LANGUAGE "$@"
    "$@" >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.rc"
}
expect() {  # expect NAME grep-args...: the output of NAME matches
    name=$1; shift
    if ! grep -q "$@" "$work/$name.out"; then
        echo "FAIL $name: output lacks $*"; sed 's/^/  | /' "$work/$name.out"; failures=$((failures + 1))
    fi
}
refuse() {  # refuse NAME grep-args...: the output of NAME does not match
    name=$1; shift
    if LC_ALL=C.UTF-8 grep -q "$@" "$work/$name.out"; then
        echo "FAIL $name: output has $*"; sed 's/^/  | /' "$work/$name.out"; failures=$((failures + 1))
    fi
}
quiet() {  # quiet NAME: nothing on stderr, status 0
    if [ -s "$work/$1.err" ] || [ "$(cat "$work/$1.rc")" != 0 ]; then
        echo "FAIL $1: status $(cat "$work/$1.rc"), stderr:"; cat "$work/$1.err"; failures=$((failures + 1))
    fi
}

cjk='[\x{4e00}-\x{9fff}]'
run c LANG=C "$cli" image --source "$demo"
run posix LC_ALL=POSIX LANG=de_DE.UTF-8 "$cli" image --source "$demo"
run german LANG=de_DE.UTF-8 "$cli" image --source "$demo"
run option LANG=zh_CN.UTF-8 "$cli" --language en image --source "$demo"
run variable LANG=C TOVRIN_LANGUAGE=en "$cli" image --source "$demo"
run wrong LANG=C TOVRIN_LANGUAGE=fr "$cli" image --source "$demo"
run json-c LANG=C "$cli" image --json --source "$demo"
run json-en LANG=de_DE.UTF-8 "$cli" image --json --source "$demo"

for name in c posix; do
    quiet $name
    expect $name -F '校验和(ROM): '
    expect $name -F '文件打开成功!'
done
for name in german option variable; do
    quiet $name
    expect $name -F 'Checksum (ROM): '
    expect $name -F 'The file was opened!'
    expect $name -F 'imageByteCount: '  # the program's own words
    refuse $name -P "$cjk"
done
expect wrong -F '校验和(ROM): '
if ! grep -q 'TOVRIN_LANGUAGE=fr' "$work/wrong.err"; then
    echo "FAIL wrong: no warning about TOVRIN_LANGUAGE=fr"; failures=$((failures + 1))
fi
# The JSON's keys are the same in both languages.
keys() { grep -o '^ *"[A-Za-z]*":' "$work/$1.out"; }
if [ "$(keys json-c)" != "$(keys json-en)" ] || [ -z "$(keys json-c)" ]; then
    echo "FAIL json: keys differ"; failures=$((failures + 1))
fi
run bad LANG=C "$cli" --language fr image --source "$demo"
if [ "$(cat "$work/bad.rc")" = 0 ]; then echo "FAIL bad: --language fr accepted"; failures=$((failures + 1)); fi

[ $failures -eq 0 ] && echo "all language checks passed"
exit $((failures != 0))
