#pragma once

class QWidget;
class Trainer;

// "Save Video..." of the replay window: asks for the episodes, size, rate and file, then encodes
// with a progress bar whose Cancel leaves no file.
class VideoSaving final
{
public:
    // Asks and saves the run's episodes; `shown` (from 0) is offered first.
    static void ask(QWidget *parent, Trainer *run, int shown);
};
