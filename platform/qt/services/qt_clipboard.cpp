/*
 * Converts the UTF-8 text to a QString and replaces the clipboard's content.
 */
#include "platform/qt/services/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumesca {

void QtClipboard::copy(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace lumesca
