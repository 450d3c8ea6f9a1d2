#pragma once
// The review dialog (153): a rating slider from one to five, a subject and the
// review. Caption-less, in the dialog colour with white static texts.

#include "ports/listenerports.h"
#include "ui/stations/dialogparts_widget.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;

namespace velkari {

class Prompts;

class ReviewDialog : public CaptionlessDialog
{
    Q_OBJECT
public:
    static constexpr int kPromptId = 1066;
    static constexpr int kRatingId = 1048;
    static constexpr int kSubjectId = 1046;
    static constexpr int kReviewId = 1047;
    static constexpr int kSubjectLimit = 63;
    static constexpr int kReviewLimit = 600;

    // prompts serves the form's checks and outlives the dialog.
    ReviewDialog(const std::string& prompt, Prompts& prompts, const QColor& colour,
                 QWidget* parent = nullptr);

    ReviewForm form() const;
    // Runs the review checks; closes with Accepted only when they pass.
    void accept() override;

    QLabel* promptLabel() const { return m_prompt; }
    QSlider* ratingSlider() const { return m_rating; }
    QLineEdit* subjectEdit() const { return m_subject; }
    QPlainTextEdit* reviewEdit() const { return m_review; }

private:
    Prompts& m_prompts;
    QLabel* m_prompt;
    QSlider* m_rating;
    QLineEdit* m_subject;
    QPlainTextEdit* m_review;
};

} // namespace velkari
