/* SPDX-License-Identifier: MIT */
/* The command line of tunepitch-tune, read and checked as a whole. */
#ifndef TUNEPITCH_TUNE_OPTIONS_H
#define TUNEPITCH_TUNE_OPTIONS_H

#include "output.h"

typedef struct {
    enum OutputMode mode;
    int json, flats, listing, tone, strum;
    int channels, channel, transpose; /* 0 where not given */
    double a4, rate;                  /* rate 0 where not given */
    /* NULL where not given; else they point into argv. */
    const char *input, *device, *toneName;
    int fromStdin; /* the input is "-" */
} Options;

/* The options of argv, the meter on a terminal (`terminal`) and the list
 * otherwise.  --help and --version are written at once, and the program
 * ends with 0; a bad command line ends it with misused() (status 2). */
Options readOptions(int argc, char **argv, int terminal);

#endif
