#pragma once

#include "training/playprogram.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Asks how to play an agent: the model (.zip), the episodes, a seed (empty for a random one) and
// whether to sample the actions. OK stays off until the model exists and the seed reads.
class PlayDialog final : public QDialog
{
    Q_OBJECT

public:
    // `model` is offered first; the browse button starts in `folder`.
    PlayDialog(const QString &sceneName, const QString &model, const QString &folder,
               QWidget *parent = nullptr);

    playprogram::Settings settings() const;

    QLineEdit *modelEdit() const { return m_model; }
    QSpinBox *episodesBox() const { return m_episodes; }
    QLineEdit *seedEdit() const { return m_seed; }
    QCheckBox *stochasticBox() const { return m_stochastic; }

private:
    void check();

    QLineEdit *m_model;
    QSpinBox *m_episodes;
    QLineEdit *m_seed;
    QCheckBox *m_stochastic;
    QLabel *m_problem;
    QDialogButtonBox *m_buttons;
};
