// The main window run from an installed layout (programs in <prefix>/bin, documents in
// <prefix>/share/doc/zavdts, settings in the user's own folder).
#include "gui_support.hpp"
#include "shell/principal_window.hpp"

#include <QAction>
#include <QDir>

#include <fstream>
#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(InstalledLayout, HelpAndReadMeComeFromShareDocAndTheFolderIsNotTheProgramsOne) {
    test::Installation inst;  // database and settings in the user's settings folder
    const auto prefix = inst.dir.path() / "usr";
    const auto bin = prefix / "bin";
    const auto doc = prefix / "share" / "doc" / "zavdts";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(doc);
    std::ofstream(doc / "ajuda.html") << "<html></html>";
    std::ofstream(doc / "leiame_ZAVDTS.txt") << "leia-me";
    const QString before = QDir::currentPath();

    test::RecordingHooks hooks;
    test::ScriptedPrompt prompt;
    prompt.answers = {{"admin", "segredo"}};
    app::TFoPrincipal::Options o;
    o.settingsFolder = inst.dir.path();
    o.programFolder = bin;
    o.prompt = &prompt;
    o.versionNotice = false;
    app::TFoPrincipal window(o);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return window.controle() && !window.accessControl().logonPending(); }));

    window.action("Tópicos da ajuda")->trigger();
    window.action("Leia-me")->trigger();
    ASSERT_EQ(hooks.urls.size(), 2u);
    EXPECT_EQ(hooks.urls[0].toLocalFile().toStdString(), (doc / "ajuda.html").string());
    EXPECT_EQ(hooks.urls[1].toLocalFile().toStdString(), (doc / "leiame_ZAVDTS.txt").string());
    // The file dialogs start where the user started the program, never in the programs' folder.
    EXPECT_EQ(QDir::currentPath().toStdString(), before.toStdString());
}

} // namespace
} // namespace zav
