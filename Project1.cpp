// Program start: the application object, the main window Form1 and the message loop.
#include "Application.h"
#include "InformationOptions.h"
#include "ProcessStart.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    InitializeProcess();
    if (const auto answered = AnswerInformationOptions({argv, static_cast<std::size_t>(argc)},
                                                       "ravelind", RAVELIND_VERSION)) {
        return *answered;
    }
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
