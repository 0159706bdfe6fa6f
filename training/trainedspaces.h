#pragma once

#include "training/spacenames.h"

#include <QString>

#include <optional>

// The names of the spaces a run trained on, kept in its folder ("spaces.json"), so that a model
// that no longer fits its scene can be told apart by what changed, not only by its shapes.
namespace trainedspaces {

// Writes the names into the run's folder; false with *error when it cannot.
bool save(const QString &runFolder, const SpaceNames &names, QString *error);

// The names a model was trained with: the final model "<run>.zip" beside its folder "<run>/",
// or a checkpoint in "<run>/checkpoints/". None for a model without them.
std::optional<SpaceNames> forModel(const QString &modelPath);

// What differs between the names a model was trained with and the scene's now: the values
// the scene no longer gives and those it gives anew, a few of each named; empty when the names
// are the same.
QString difference(const SpaceNames &trained, const SpaceNames &now);

} // namespace trainedspaces
