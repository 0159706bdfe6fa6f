#pragma once

#include <QString>

class QObject;
class Trainer;

// Opens a saved run for replay: a run without a child whose records are read from the file.
// Returns null with *error when the file cannot be opened or its header does not read. A file
// whose stream is cut short or damaged opens with the records it holds whole, and the run's end
// text says so. The run opens its training window when it holds any records.
Trainer *openSavedRun(const QString &path, QString *error, QObject *parent = nullptr);
