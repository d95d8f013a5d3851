/* SPDX-License-Identifier: MIT */
/* QEMU's MPS2 AN386 (Cortex-M4): its 4 MiB of SSRAM at 0, where the vector
 * table must start, serves as the flash; the RAM at 0x20000000. */
MEMORY {
    FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}
INCLUDE cortex-m-sections.ld
