#pragma once

#include <QString>

class QCommandLineParser;

// "qorv compare RUN... --out FILE.png [--smoothing W] [--size WxH]": the saved runs' evaluation
// curves in one chart, drawn as the editor's comparison window draws it, runs of the same
// settings as one curve with their spread. Prints each curve's last value.
class CompareCommand final
{
public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);
};
