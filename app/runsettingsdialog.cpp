/*
 * Edits trainingprogram::Options in a form, next to a HyperparameterPanel when the algorithm has
 * hyperparameter keys. fill() loads options into the widgets, both from the constructor and from
 * Restore Defaults. options() reads them back, and problem() checks the seed, the panel and
 * trainingprogram::check before accept() lets the dialog close. The environment count either
 * follows the algorithm's default or is chosen, as tracked by m_environmentsChosen: editing the
 * box chooses, the Default button follows again, and options() writes 0 while following.
 * Hyperparameters for keys the panel does not own pass through unchanged from the given options.
 */
#include "app/runsettingsdialog.h"

#include "app/hyperparameterpanel.h"
#include "training/hyperparameterfile.h"
#include "training/hyperparameters.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

using trainingprogram::Setting;

// QSpinBox holds an int, so setting limits beyond this are cut to it.
constexpr int kMostSteps = std::numeric_limits<int>::max();

// A spin box over the setting's allowed values, as far as a spin box reaches.
QSpinBox *stepBox(Setting setting, int step, QWidget *parent)
{
    // Both ends are capped at kMostSteps. A setting allowed up to, say, 10^12 stops at 2147483647
    // in the box.
    const trainingprogram::Range range = trainingprogram::rangeOf(setting);
    auto *box = new QSpinBox(parent);
    box->setRange(int(std::min<qint64>(range.least, kMostSteps)),
                  int(std::min<qint64>(range.most, kMostSteps)));
    box->setSingleStep(step);
    box->setGroupSeparatorShown(true);
    box->setAccelerated(true);
    return box;
}

QString algorithmName(const QString &algorithm)
{
    // For example, "ppo" becomes "PPO", while "custom" is shown as "training files".
    return algorithm == QLatin1String("custom") ? QStringLiteral("training files")
                                                : algorithm.toUpper();
}

} // namespace

RunSettingsDialog::RunSettingsDialog(const trainingprogram::Options &options,
                                     const QString &algorithm, QWidget *parent)
    : QDialog(parent)
    , m_algorithm(algorithm)
    , m_steps(stepBox(Setting::Steps, 10000, this))
    , m_environments(stepBox(Setting::Environments, 1, this))
    , m_environmentsDefault(new QToolButton(this))
    , m_environmentsNote(new QLabel(this))
    , m_subprocesses(
          new QCheckBox(QStringLiteral("Step the environments in separate processes"), this))
    , m_seed(new QLineEdit(this))
    , m_threads(stepBox(Setting::Threads, 1, this))
    , m_evaluationInterval(stepBox(Setting::EvaluationInterval, 1000, this))
    , m_evaluationEpisodes(stepBox(Setting::EvaluationEpisodes, 1, this))
    , m_checkpointInterval(stepBox(Setting::CheckpointInterval, 1000, this))
    , m_resume(new QLineEdit(this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Run Settings"));

    m_environmentsDefault->setText(QStringLiteral("Default"));
    m_environmentsDefault->setToolTip(
        QStringLiteral("Follow the algorithm's number: 8 for PPO, 1 for SAC and training files."));
    m_environmentsNote->setObjectName(QStringLiteral("settingsNote"));
    // Any change of value, arrow steps included, counts as choosing a number. fill and
    // followDefaultEnvironments set the value under a QSignalBlocker so their own changes do not.
    connect(m_environments, &QSpinBox::valueChanged, this,
            [this] { followDefaultEnvironments(false); });
    connect(m_environmentsDefault, &QToolButton::clicked, this,
            [this] { followDefaultEnvironments(true); });
    auto *environments = new QWidget(this);
    auto *environmentsLayout = new QHBoxLayout(environments);
    environmentsLayout->setContentsMargins(0, 0, 0, 0);
    environmentsLayout->addWidget(m_environments);
    environmentsLayout->addWidget(m_environmentsDefault);
    environmentsLayout->addWidget(m_environmentsNote, 1);

    m_subprocesses->setToolTip(
        QStringLiteral("A worker process per environment. One physics step is cheap, so on a "
                       "small machine one process is usually faster."));
    m_seed->setPlaceholderText(QStringLiteral("random"));
    m_seed->setToolTip(QStringLiteral(
        "A whole number from 0 to 4294967295. Two runs with the same seed and the same number "
        "of threads train alike."));
    m_threads->setSpecialValueText(QStringLiteral("Torch's choice"));
    m_threads->setToolTip(QStringLiteral("Threads torch may use in the training process."));
    for (QSpinBox *box : {m_evaluationInterval, m_checkpointInterval}) {
        box->setSpecialValueText(QStringLiteral("Never"));
        box->setSuffix(QStringLiteral(" steps"));
    }
    m_steps->setSuffix(QStringLiteral(" steps"));
    m_steps->setToolTip(
        QStringLiteral("Steps to train, counted from the checkpoint when resuming one."));
    m_evaluationInterval->setToolTip(
        QStringLiteral("The mean and spread of the return on a separate environment."));

    m_resume->setPlaceholderText(QStringLiteral("none: a new model"));
    m_resume->setClearButtonEnabled(true);
    auto *chooseModel = new QToolButton(this);
    chooseModel->setText(QStringLiteral("Choose..."));
    connect(chooseModel, &QToolButton::clicked, this, &RunSettingsDialog::chooseModel);
    auto *resume = new QWidget(this);
    auto *resumeLayout = new QHBoxLayout(resume);
    resumeLayout->setContentsMargins(0, 0, 0, 0);
    resumeLayout->addWidget(m_resume, 1);
    resumeLayout->addWidget(chooseModel);
    // Only built-in algorithms can continue a model. For "custom" the chooser is disabled, but the
    // field itself stays editable.
    const bool builtIn = algorithm != QLatin1String("custom");
    m_resume->setToolTip(builtIn ? QStringLiteral("A model or checkpoint (.zip) of %1 to continue.")
                                       .arg(algorithmName(algorithm))
                                 : QStringLiteral("Only PPO and SAC continue a saved model."));
    chooseModel->setEnabled(builtIn);

    auto *form = new QFormLayout();
    form->addRow(QStringLiteral("Steps"), m_steps);
    form->addRow(QStringLiteral("Environments"), environments);
    // The empty label puts the check box in the field column under the environments.
    form->addRow(QString(), m_subprocesses);
    form->addRow(QStringLiteral("Seed"), m_seed);
    form->addRow(QStringLiteral("Torch threads"), m_threads);
    form->addRow(QStringLiteral("Evaluate every"), m_evaluationInterval);
    form->addRow(QStringLiteral("Evaluation episodes"), m_evaluationEpisodes);
    form->addRow(QStringLiteral("Checkpoint every"), m_checkpointInterval);
    form->addRow(QStringLiteral("Resume from checkpoint"), resume);
    // Resuming adds the steps to the checkpoint's own, which is easily taken for a total.
    auto *resumeSteps = new QLabel(
        QStringLiteral("Steps count from the checkpoint: 30,000 steps from a checkpoint at "
                       "20,000 end at about 50,000."),
        this);
    resumeSteps->setWordWrap(true);
    form->addRow(QString(), resumeSteps);

    m_problem->setWordWrap(true);
    m_problem->setObjectName(QStringLiteral("settingsProblem"));
    m_problem->hide();

    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    // accepted goes to the accept() override, which checks the fields before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &RunSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RunSettingsDialog::reject);
    // Restore Defaults refills every field from trainingprogram::defaults() through the same
    // fill() the constructor uses.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { fill(trainingprogram::defaults()); });

    auto *columns = new QHBoxLayout();
    columns->addLayout(form, 1);
    // Without keys for the algorithm there is no panel, and m_hyperparameters stays null; fill,
    // setSettingsFile, options and problem skip the panel then.
    if (!hyperparameters::keysOf(algorithm).isEmpty()) {
        m_hyperparameters = new HyperparameterPanel(algorithm, this);
        columns->addWidget(m_hyperparameters, 1);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    fill(options);
}

void RunSettingsDialog::fill(const trainingprogram::Options &options)
{
    // Steps are kept at 1 or more and capped at int's maximum, so 0 or a negative count shows as
    // 1.
    m_steps->setValue(int(std::clamp<qint64>(options.steps, 1, kMostSteps)));
    {
        // The block keeps loading from counting as a choice. The next line decides from the value
        // itself: 0 or less means follow the default.
        const QSignalBlocker blocker(m_environments);
        m_environments->setValue(options.environments);
    }
    followDefaultEnvironments(options.environments <= 0);
    m_subprocesses->setChecked(options.subprocesses);
    // A negative seed means random and shows as an empty field with the "random" placeholder.
    m_seed->setText(options.seed < 0 ? QString() : QString::number(options.seed));
    m_threads->setValue(options.threads);
    // Intervals are clamped to 0 and up. When a box sits at its minimum it shows the "Never"
    // special text.
    m_evaluationInterval->setValue(
        int(std::clamp<qint64>(options.evaluationInterval, 0, kMostSteps)));
    m_evaluationEpisodes->setValue(options.evaluationEpisodes);
    m_checkpointInterval->setValue(
        int(std::clamp<qint64>(options.checkpointInterval, 0, kMostSteps)));
    m_resume->setText(QDir::toNativeSeparators(options.resumeFrom));
    // The whole object is kept so that options() can carry over the keys the panel does not own.
    m_givenHyperparameters = options.hyperparameters;
    if (m_hyperparameters)
        m_hyperparameters->setValues(options.hyperparameters);
}

void RunSettingsDialog::setSettingsFile(const QString &path, const QString &sceneName)
{
    // With no panel there is nowhere to show the file, so it is ignored.
    if (!m_hyperparameters)
        return;
    if (path.isEmpty()) {
        m_hyperparameters->setFileValues(QString(), {});
        return;
    }
    // Unset counts, so that what the file sets shows.
    trainingprogram::Options read;
    read.steps = 0;
    read.environments = 0;
    // apply returns an empty string on success or a message. With a message the panel shows the
    // problem instead of the file's values.
    const QString problem = hyperparameterfile::apply(path, sceneName, m_algorithm, read);
    QStringList replaced;
    // For example, a file setting 30000 steps and 4 environments gives "30,000 steps and 4
    // environments", with %L1 grouping digits by the locale.
    if (read.steps > 0)
        replaced.append(QStringLiteral("%L1 steps").arg(read.steps));
    if (read.environments > 0)
        replaced.append(QStringLiteral("%1 environment%2")
                            .arg(read.environments)
                            .arg(read.environments == 1 ? "" : "s"));
    if (problem.isEmpty())
        m_hyperparameters->setFileValues(QFileInfo(path).fileName(), read.hyperparameters,
                                         replaced.join(QStringLiteral(" and ")));
    else
        m_hyperparameters->setFileProblem(problem);
}

void RunSettingsDialog::followDefaultEnvironments(bool follow)
{
    // options() decides from this flag alone whether the count is sent. Following also resets the
    // box to the algorithm's default, blocked so that valueChanged does not flip the flag straight
    // back.
    m_environmentsChosen = !follow;
    if (follow) {
        const QSignalBlocker blocker(m_environments);
        m_environments->setValue(trainingprogram::defaultEnvironments(m_algorithm));
    }
    // The Default button is enabled only while a count is chosen, and the note shows only while
    // following.
    m_environmentsDefault->setEnabled(!follow);
    m_environmentsNote->setText(
        follow ? QStringLiteral("the default for %1").arg(algorithmName(m_algorithm)) : QString());
}

trainingprogram::Options RunSettingsDialog::options() const
{
    trainingprogram::Options options;
    options.steps = m_steps->value();
    // 0 tells the run to take the algorithm's default.
    options.environments = m_environmentsChosen ? m_environments->value() : 0;
    options.subprocesses = m_subprocesses->isChecked();
    const QString seed = m_seed->text().trimmed();
    // Text that does not parse gives 0 here, which is why problem() checks the seed first.
    options.seed = seed.isEmpty() ? -1 : seed.toLongLong();
    options.threads = m_threads->value();
    options.evaluationInterval = m_evaluationInterval->value();
    options.evaluationEpisodes = m_evaluationEpisodes->value();
    options.checkpointInterval = m_checkpointInterval->value();
    const QString resume = m_resume->text().trimmed();
    // A relative path is made absolute against the current working directory.
    options.resumeFrom = resume.isEmpty() ? QString() : QFileInfo(resume).absoluteFilePath();
    options.hyperparameters = m_givenHyperparameters;
    // The keys the panel owns for this algorithm are dropped from the given ones and replaced by
    // what the panel reads; other keys stay as given.
    if (m_hyperparameters) {
        for (const hyperparameters::Key &key : hyperparameters::keysOf(m_algorithm))
            options.hyperparameters.remove(key.name);
        // If the panel cannot read its values, value_or gives an empty object, so its keys end up
        // absent.
        const QJsonObject typed = m_hyperparameters->values(nullptr).value_or(QJsonObject());
        for (auto it = typed.begin(); it != typed.end(); ++it)
            options.hyperparameters.insert(it.key(), it.value());
    }
    return options;
}

QString RunSettingsDialog::problem() const
{
    // A seed typed as a negative number is out of range, not the "random" an empty field means.
    const QString seed = m_seed->text().trimmed();
    bool ok = true;
    // An empty field is read as 0 so that it passes the range check. "abc" fails to parse, and
    // "-1" parses but falls outside the range.
    const qint64 value = seed.isEmpty() ? 0 : seed.toLongLong(&ok);
    if (!ok || !trainingprogram::rangeOf(Setting::Seed).contains(value))
        return QStringLiteral("Seed: a whole number from 0 to 4294967295, or nothing for a "
                              "random seed.");
    QString refused;
    if (m_hyperparameters && !m_hyperparameters->values(&refused))
        return refused;
    // check runs on options(), which takes the seed unchecked, so it has to come after the seed
    // test above.
    const std::optional<trainingprogram::Problem> problem =
        trainingprogram::check(options(), m_algorithm);
    if (!problem)
        return QString();
    // The spin boxes keep every other field in its range: only the model to resume is left.
    if (problem->kind == trainingprogram::Problem::ResumeWithTrainingFile)
        return QStringLiteral("Resume from checkpoint: only PPO and SAC continue a saved model; "
                              "clear it to train with a training file.");
    // Any other kind of problem is reported as the model to resume not existing.
    return QStringLiteral("Resume from checkpoint: %1 does not exist.")
        .arg(m_resume->text().trimmed());
}

void RunSettingsDialog::accept()
{
    // The reason shows under the form. An empty reason hides the label again and closes the
    // dialog.
    const QString problem = this->problem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    if (problem.isEmpty()) {
        QDialog::accept();
        return;
    }
    // Straight to the field to mend (a hyperparameter's panel has moved there already).
    QLineEdit *field = problem.startsWith(QLatin1String("Seed"))     ? m_seed
                       : problem.startsWith(QLatin1String("Resume")) ? m_resume
                                                                     : nullptr;
    // The field is picked by the "Seed" or "Resume" prefix that problem() writes. A hyperparameter
    // message matches neither, so focus stays where the panel put it.
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

void RunSettingsDialog::chooseModel()
{
    const QString current = m_resume->text().trimmed();
    // The chooser opens in the folder of the path already typed, otherwise in m_modelFolder.
    const QString start = current.isEmpty() ? m_modelFolder : QFileInfo(current).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Resume from Checkpoint"), start,
                                     QStringLiteral("Saved model (*.zip);;All Files (*)"));
    // Cancelling the file dialog returns an empty path, which leaves the field unchanged.
    if (!path.isEmpty())
        m_resume->setText(QDir::toNativeSeparators(path));
}
