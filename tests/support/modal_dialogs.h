#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Window tests cannot click a modal dialog that a window opens and waits for. While one of
// these lives, every modal dialog that opens is handed to answer, which must close it; the
// check runs from a zero-interval timer, so it happens inside the dialog's own event loop.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget* dialog)> answer)
        : answer_(std::move(answer)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget()) answer_(dialog);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

// Closes every message box with its default button, recording its icon and text.
class MessageBoxCloser {
public:
    MessageBoxCloser()
        : answerer_([this](QWidget* dialog) {
              auto* box = qobject_cast<QMessageBox*>(dialog);
              if (box == nullptr) return;
              texts.push_back(box->text().toStdString());
              icons.push_back(box->icon());
              box->accept();
          }) {}

    std::vector<std::string> texts;
    std::vector<QMessageBox::Icon> icons;

private:
    ModalAnswerer answerer_;
};
