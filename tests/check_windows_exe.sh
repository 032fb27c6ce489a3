#!/bin/sh
# Checks that the Windows program is a 32-bit x86 console program that needs
# nothing beyond the DLLs every Windows has: a missing DLL makes it fail to
# start with no message at all.
# Usage: check_windows_exe.sh OBJDUMP EXE
set -u
headers=$("$1" -p "$2") || exit 1
status=0
echo "$headers" | grep -q 'file format pei-i386' || { echo "not a 32-bit x86 program"; status=1; }
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "not a console program"; status=1; }
for dll in $(echo "$headers" | sed -n 's/.*DLL Name: //p'); do
    case "$dll" in
    KERNEL32.dll | msvcrt.dll) ;;
    *) echo "imports $dll"; status=1 ;;
    esac
done
exit $status
