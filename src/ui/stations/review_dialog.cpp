/*
 * Collects a rating, a subject and a review text, and closes as accepted only after a check. Post
 * Review goes to the overridden accept(), which reads the fields through form() and passes the
 * texts to the check; on failure the dialog stays open with the entries in place. After a success
 * the caller reads the values through form() again, while the dialog object still exists.
 */
#include "ui/stations/review_dialog.h"

#include "account/formcheck.h"
#include "ui/style/dialog_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velkari {

namespace {

constexpr int kDialogWidth = 360;

} // namespace

ReviewDialog::ReviewDialog(const std::string& prompt, Prompts& prompts, const QColor& colour,
                           QWidget* parent)
    : CaptionlessDialog(colour, parent), m_prompts(prompts)
{
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(DialogBanner(tr("Review Artist"), colour, kDialogWidth));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("Review Artist"));
    layout->addWidget(banner);

    m_prompt = new QLabel(localText(prompt), this);
    setControlId(*m_prompt, kPromptId);
    m_prompt->setWordWrap(true);
    // The prompt comes in as data, so anything resembling markup in it has to appear literally.
    m_prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(m_prompt);

    m_rating = new QSlider(Qt::Horizontal, this);
    setControlId(*m_rating, kRatingId);
    m_rating->setRange(1, 5);
    m_rating->setValue(3);
    m_rating->setPageStep(1);
    m_rating->setTickPosition(QSlider::TicksBelow);
    m_rating->setTickInterval(1);
    auto* digits = new QHBoxLayout;
    // Five digits with four stretches between them spread over the slider's width, so 1 and 5
    // stand at its ends.
    for (int i = 1; i <= 5; ++i) {
        digits->addWidget(new QLabel(QString::number(i), this));
        if (i < 5)
            digits->addStretch();
    }
    auto* slider = new QVBoxLayout;
    slider->addLayout(digits);
    slider->addWidget(m_rating);

    m_subject = new QLineEdit(this);
    setControlId(*m_subject, kSubjectId);
    m_subject->setMaxLength(kSubjectLimit);
    m_review = new QPlainTextEdit(this);
    setControlId(*m_review, kReviewId);
    // Tab moves on to the next control instead of entering a tab character in the review.
    m_review->setTabChangesFocus(true);
    LimitPlainText(*m_review, kReviewLimit);
    m_review->setFixedHeight(110);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Rating"), this), 0, 0, Qt::AlignBottom);
    grid->addLayout(slider, 0, 1);
    grid->addWidget(new QLabel(tr("Subject"), this), 1, 0);
    grid->addWidget(m_subject, 1, 1);
    grid->addWidget(new QLabel(tr("Review"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_review, 2, 1);
    nameFieldsByTheirLabels(*grid);
    layout->addLayout(grid);

    auto* post = new QPushButton(tr("Post Review"), this);
    setControlId(*post, 1);
    // With no default or auto-default button, Enter in the subject line does not post a
    // half-filled form.
    post->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    setControlId(*cancel, 2);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(post);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setFixedWidth(kDialogWidth + 24);

    connect(post, &QPushButton::clicked, this, &ReviewDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ReviewForm ReviewDialog::form() const
{
    return {m_rating->value(), localBytes(m_subject->text()), localBytes(m_review->toPlainText())};
}

void ReviewDialog::accept()
{
    const ReviewForm f = form();
    // The check takes the review before the subject, the reverse of their order in form(); both
    // are strings, so a swap would still compile. The base accept() is called by its qualified
    // name, since a plain call would end up in this method again.
    if (AcceptReviewForm(f.review, f.subject, m_prompts))
        QDialog::accept();
}

} // namespace velkari
