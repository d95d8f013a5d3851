/* SPDX-License-Identifier: MIT */
/* QEMU's BBC micro:bit (nRF51822, Cortex-M0): 256 KiB of flash at 0 and
 * 16 KiB of RAM at 0x20000000, as the chip has them. */
MEMORY {
    FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 256K
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 16K
}
INCLUDE cortex-m-sections.ld
