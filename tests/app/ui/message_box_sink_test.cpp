/*
 * Raises an error through the sink from a button click in a modal dialog. A callback records the
 * box's parent and modality while it is up, and the checks follow once the click has returned.
 */
#include "app/ui/message_box_sink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "platform/message_sink.h"
#include "tests/support/modal_dialogs.h"

namespace {

// A box a service window's button raises stays over that window, modal, instead of lifting
// the main window (the sink's parent) above it.
TEST(MessageBoxSinkTest, BoxesOpenOverTheWindowTheUserWorksIn) {
    QWidget main;
    main.show();
    MessageBoxSink sink(&main);
    QDialog service(&main);
    auto* button = new QPushButton("Apply", &service);
    service.setModal(true);
    service.show();
    QApplication::setActiveWindow(&service);
    QObject::connect(button, &QPushButton::clicked, [&] {
        sink.ShowMessage(platform::MessageKind::Error, "refused");
    });

    QWidget* over = nullptr;
    bool modal = false;
    int boxes = 0;
    // Set up before the click, because the button's handler raises the box while the click is
    // being delivered. Other dialogs are passed over, and accept() closes the box once its state
    // is recorded.
    const ModalAnswerer answer([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) return;
        ++boxes;
        over = box->parentWidget();
        modal = box->isModal();
        box->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(over, &service);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(service.isVisible());
}

}  // namespace
