#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Cortex-M4F test program on QEMU's MPS2 AN386 board, its arguments
# and files through semihosting, and exits with the program's status; a
# program that hangs ends after TUNEPITCH_QEMU_SECONDS (600).
#   qemu-m4-run.sh program.elf [arguments]
program=$1
shift
exec timeout "${TUNEPITCH_QEMU_SECONDS:-600}" qemu-system-arm -M mps2-an386 -nographic -monitor none -serial null \
    -semihosting-config "enable=on,target=native,arg=$program${*:+,arg=$*}" -kernel "$program"
