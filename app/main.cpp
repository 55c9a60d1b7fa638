// The program: start-up, one pass a frame until a quit is asked for, shut-down.
#include "app/MainLoop.h"

int main(int argc, char** argv) {
    MainLoop* loop = MainLoop::sharedMainLoop();
    if (loop->startUp(argc, argv) != 0) {
        return 1;
    }
    while (!loop->quitRequested()) {
        loop->pass();
    }
    return loop->shutDown();
}
