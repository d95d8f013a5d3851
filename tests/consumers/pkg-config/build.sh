cc tuner.c $(pkg-config --cflags --libs tunepitch) -o tuner
