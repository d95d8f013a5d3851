/* SPDX-License-Identifier: MIT */
/*
 * The build-time writers' one template filler (the plugin's description,
 * the man page): copies TEMPLATE to OUTPUT with each of `count`
 * placeholders replaced by what `expand` writes for its index.  Each must
 * stand exactly once in the template, anywhere in a line of under 1024
 * bytes; otherwise, or when a file cannot be read or written, it says so
 * on standard error and removes OUTPUT.  Returns the writer's exit status:
 * 0, 1 for a failure, 2 for a wrong command line (`argc` must be 3, the
 * program's name, TEMPLATE and OUTPUT).
 */
#ifndef TUNEPITCH_FILL_TEMPLATE_H
#define TUNEPITCH_FILL_TEMPLATE_H

#include <stdio.h>

int fillTemplate(int argc, char **argv, const char *const *placeholders, int count, void (*expand)(FILE *, int));

#endif
