#pragma once

#include <QString>

class QCommandLineParser;

// "qorv export-policy MODEL --scene SCENE --out FILE.onnx [--python PATH]": the deterministic
// action of a saved model as an ONNX graph, checked against the model on the scene's episodes
// before it is written.
class ExportPolicyCommand
{
public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);
};
