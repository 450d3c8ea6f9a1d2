/*
 * Declares a question for the name of a user's station: construct it with the name to offer, run
 * it, and read name() once it was accepted.
 */
#pragma once

#include <QColor>
#include <QDialog>
#include <string>

class QLineEdit;

namespace velkari {

// Dialog 155, "Open Public Station".
class OpenUserStationDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1052;
    static constexpr int kNameLimit = 30;

    OpenUserStationDialog(const std::string& lastName, const QColor& colour,
                          QWidget* parent = nullptr);
    std::string name() const;
    QLineEdit* nameEdit() const { return m_name; }

private:
    QLineEdit* m_name;
};

} // namespace velkari
