#!/bin/sh
# Checks that the Windows program is a 32-bit x86 console program that needs
# nothing beyond the DLLs every Windows has (a missing DLL makes it fail to
# start with no message at all), and reads its version resource and
# manifest back out of it.
# Usage: check_windows_exe.sh OBJDUMP WINDRES VERSION EXE DESCRIPTION
set -u
objdump=$1 windres=$2 version=$3 exe=$4 description=$5
name=$(basename "$exe" .exe)
headers=$("$objdump" -p "$exe") || exit 1
status=0
fail() { echo "$1"; status=1; }
echo "$headers" | grep -q 'file format pei-i386' || fail "not a 32-bit x86 program"
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || fail "not a console program"
for dll in $(echo "$headers" | sed -n 's/.*DLL Name: //p'); do
    case "$dll" in
    KERNEL32.dll | msvcrt.dll) ;;
    *) fail "imports $dll" ;;
    esac
done

resources=$("$windres" -i "$exe" -O rc) || exit 1
quad=$(echo "$version.0" | sed 's/\./, /g')
for expected in "FILEVERSION $quad" "PRODUCTVERSION $quad" \
    'VALUE "ProductName", "palconv"' "VALUE \"FileDescription\", \"$description\"" \
    "VALUE \"OriginalFilename\", \"$name.exe\"" "name=\"\"$name\"\"" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "LegalCopyright", "Copyright (c) 2026 the palconv authors, MIT licence"' \
    'level=""asInvoker""' '<longPathAware' \
    '35138b9a-5d96-4fbd-8e2d-a2440225f93a' '4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38' \
    '1f676c76-80e1-4239-95bb-83d0f6d0da78' '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a'; do
    echo "$resources" | grep -qF "$expected" || fail "resources lack: $expected"
done
exit $status
