// Brelvane: a GPS tracking terminal played against a positioning server, from one window.
#include "ui/app.h"

int main(int argc, char **argv)
{
    return platform::AfxWinMain(theApp, argc, argv);
}
