#pragma once

#include <QString>

class QCommandLineParser;

// "qorv render RUN.envrun [--episodes A-B] --out FILE.mp4|FILE.gif [--fps N] [--size WxH]":
// a saved run's episodes as a video, one frame per step drawn as the replay window draws it,
// encoded by ffmpeg. Prints the frames done once a second; SIGINT or SIGTERM cancels, and a
// cancelled or failed render leaves no file.
class RenderCommand final
{
public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);

    // "3" or "2-5" (from 1) as the first and last episode, from 0; false when it does not read.
    static bool readRange(const QString &text, int *first, int *last);
};
