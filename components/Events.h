// The events of controls and how a handler is called: an error a handler lets escape goes to the
// report the application object installs, never into Qt's event loop.
#pragma once

#include <exception>
#include <functional>
#include <string>

class TControl;

// An event handler without arguments.
using TNotifyEvent = std::function<void()>;
// A file dropped onto a form: the control it was dropped on (nullptr for the form itself) and
// the file's name.
using TDropFileEvent = std::function<void(TControl* target, const std::string& fileName)>;
// Receives an error that an event handler let escape.
using TExceptionEvent = std::function<void(std::exception_ptr error)>;

// Calls an event handler; an error it throws goes to the handler error report. Without one
// (no application object exists) the error reaches the caller.
void CallHandler(const std::function<void()>& handler);

// Sets where CallHandler reports errors (empty: nowhere, they reach the caller); returns the
// previous report.
TExceptionEvent SetHandlerErrorReport(TExceptionEvent report);
