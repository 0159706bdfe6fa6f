#pragma once

#include <QLabel>

struct RecordLayout;

// The line under the replay that names the values drawn for the randomised quantities at the
// start of the episode shown. Hidden for a run of a scene that randomises nothing.
class DrawnValuesLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit DrawnValuesLabel(QWidget *parent = nullptr);

    // Shows the values the episode start record holds after the scene's own; start is null
    // when the record was released.
    void showEpisode(const RecordLayout &layout, int episode, const float *start);
};
