#pragma once

#include <QString>
#include <string>

// Small helpers the graph's forms share.

// Gives a control the object name that tests and the form's code find it by.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
