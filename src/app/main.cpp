/*
 * Passes the command line on and returns RunBadgora's exit code.
 */
#include "app/UStartup.h"

int main(int argc, char *argv[])
{
    return RunBadgora(argc, argv);
}
