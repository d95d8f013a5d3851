#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Cortex-M test program on one of QEMU's boards, its arguments and
# files through semihosting, and exits with the program's status; a program
# that hangs ends after TUNEPITCH_QEMU_SECONDS (600).
#   qemu-m-run.sh BOARD program.elf [arguments]
board=$1
program=$2
shift 2
exec timeout "${TUNEPITCH_QEMU_SECONDS:-600}" qemu-system-arm -M "$board" -nographic -monitor none -serial null \
    -semihosting-config "enable=on,target=native,arg=$program${*:+,arg=$*}" -kernel "$program"
