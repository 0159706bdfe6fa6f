"""Runs the demonstration block of an exported environment module and asks it to stop on its
third frame, either as a window close does (pygame's quit event) or by SIGTERM.

Usage: run_demo.py quit|sigterm MODULE_PATH
Prints the number of frames drawn and whether the display is still open; the demonstration must
end by itself within that frame and close its window."""

import os
import runpy
import signal
import sys

import pygame

how, module = sys.argv[1], sys.argv[2]
frames = 0
flip = pygame.display.flip


def counting_flip():
    global frames
    frames += 1
    flip()
    if frames == 3:
        if how == "quit":
            pygame.event.post(pygame.event.Event(pygame.QUIT))
        else:
            os.kill(os.getpid(), signal.SIGTERM)


pygame.display.flip = counting_flip
runpy.run_path(module, run_name="__main__")
print(frames, "open" if pygame.display.get_init() else "closed")
