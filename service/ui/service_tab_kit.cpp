/*
 * Gives the service pages one guarded way to the active channel: the lookup and the handler run
 * inside the same try block, so a channel that cannot be had is reported like a command that
 * fails.
 */
#include "service/ui/service_tab_kit.h"

#include <QPushButton>
#include <exception>

#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "platform/message_sink.h"
#include "service/service_channel.h"

ServiceChannel ServiceTabKit::Active() {
    return ServiceChannelOf(channels_.GetChannel(channels_.ActiveIndex()));
}

void ServiceTabKit::Run(const std::function<void(ServiceChannel& channel)>& handler) {
    try {
        ServiceChannel channel = Active();
        handler(channel);
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Std(const QString& text) { return text.toUtf8().toStdString(); }

// parent is also the connection's context, so Qt drops the connection when parent is destroyed.
QPushButton* AddButton(QWidget* parent, const QString& caption, std::function<void()> onClick) {
    auto* button = new QPushButton(caption, parent);
    QObject::connect(button, &QPushButton::clicked, parent, [onClick] { onClick(); });
    return button;
}
