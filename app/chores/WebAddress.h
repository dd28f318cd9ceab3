#pragma once
#include <QString>

// Whether text, read tolerantly, is an http or https address with a host: the only kind of
// address from the web service that the desktop may open.
bool IsWebAddress(const QString& text);
