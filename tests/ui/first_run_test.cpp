#include "ui/first_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWizard>

#include "convert/converter.h"
#include "desktop.h"
#include "ui/exchange/capture_program.h"

namespace {

using namespace support;

// A workstation without settings.
class FirstRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(app.InitInstance("", server::CServerApp::OneCopy::Shared), server::CServerApp::Start::Ready);
  }
  std::string setting(const char* key) const {
    return foundation::MachineStore(folder / "machine.ini").readString("general", key).value_or("not stored");
  }
  std::string path(const char* name) const { return (folder / name).string(); }

  std::optional<security::Credentials> chosen;  // in the wizard, for the login that follows
  TemporaryFolder folder;
  ScriptedOperator person;
  NobodyLogsIn login;
  StoppedClock clock;
  ListeningDesktop documents;
  server::CServerApp app{folder / "machine.ini", TALLYBOOK_BINARY_DIR,
                         server::Surroundings{person, login, clock, documents, {}}};
};

void next(QDialog& dialog) {
  dynamic_cast<QWizard&>(dialog).next();
}
void enter(QDialog& dialog, const char* name, const std::string& text) {
  child<QLineEdit>(dialog, name).setText(ui::toQt(text));
}

TEST_F(FirstRunTest, MakesADataFolderWithTheSampleInTheChosenLanguage) {
  const Script script({[this](QDialog& dialog) {
    auto& language = child<QComboBox>(dialog, "language");
    language.setCurrentIndex(language.findData("RO"));
    EXPECT_EQ(dynamic_cast<QWizard&>(dialog).buttonText(QWizard::NextButton), "Înainte >");
    next(dialog);
    next(dialog);
    enter(dialog, "folder", path("data"));
    child<QCheckBox>(dialog, "sample").setChecked(true);
    next(dialog);
    EXPECT_EQ(child<QLineEdit>(dialog, "area").text(), "21");
    next(dialog);
    next(dialog);  // no exchange yet
    enter(dialog, "password", "secret");
    enter(dialog, "repeated", "secret");
    dialog.accept();
  }});
  EXPECT_TRUE(ui::firstRun(app, chosen));
  EXPECT_EQ(setting("PathDatabase"), path("data") + "/");
  EXPECT_EQ(setting("PathMonitor"), path("data") + "/monitor/");
  EXPECT_EQ(setting("CountryCode"), "40");
  EXPECT_EQ(setting("Lang"), "RO");
  EXPECT_TRUE(std::filesystem::exists(path("data/monitor/monitor.data")));
  const auto main = jet::openDatabase(path("data/tallybook.mdb"), jet::OpenMode::ReadOnly);
  EXPECT_EQ(main->openSnapshot("select Password as p from Users").at(0, 0).toLong(),
            static_cast<std::int32_t>(security::PasswordDigest("secret")));
  // Next time there is nothing to ask.
  EXPECT_TRUE(ui::firstRun(app, chosen));
}

TEST_F(FirstRunTest, TheExchangeThatWasChosenIsSetUp) {
  if (ui::CaptureProgram::file().isEmpty()) GTEST_SKIP() << "without the capture program";
  foundation::MachineStore(folder / "machine.ini").writeString("general", "MonitorSite", path("tallymon.toml"));
  const Script script({[this](QDialog& dialog) {
    next(dialog);
    next(dialog);
    enter(dialog, "folder", path("data"));
    next(dialog);
    next(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.property(ui::kStillReading).toBool(); }, 20'000));
    const auto choose = [&dialog](const char* name, const char* data) {
      auto& box = child<QComboBox>(dialog, name);
      box.setCurrentIndex(box.findData(data));
    };
    choose("exchangeFormat", "hicom");
    choose("exchangeTransport", "file");
    child<QLineEdit>(child<QWidget>(dialog, "file"), "exchange_path").setText("/var/log/calls.log");
    next(dialog);
    dialog.accept();
  }});
  EXPECT_TRUE(ui::firstRun(app, chosen));
  const std::string site = readFile(path("tallymon.toml"));
  EXPECT_NE(std::string::npos, site.find("folder = \"" + path("data") + "/monitor\"")) << site;
  EXPECT_NE(std::string::npos, site.find("file = { path = \"/var/log/calls.log\" }")) << site;
}

// Whoever goes back and chooses another way finds what that one asks for.
TEST_F(FirstRunTest, EachWayAsksForItsFolders) {
  const Script script({[](QDialog& dialog) {
    auto& wizard = dynamic_cast<QWizard&>(dialog);
    wizard.next();
    for (const char* way : {"make", "convert", "open", "convert"}) {
      child<QRadioButton>(dialog, way).setChecked(true);
      wizard.next();
      QApplication::processEvents();
      EXPECT_FALSE(child<QLineEdit>(dialog, "folder").visibleRegion().isEmpty()) << way;
      const bool old = !child<QLineEdit>(dialog, "oldFolder").visibleRegion().isEmpty();
      EXPECT_EQ(old, std::string(way) == "convert") << way;
      wizard.back();
    }
    dialog.reject();
  }});
  EXPECT_FALSE(ui::firstRun(app, chosen));
}

TEST_F(FirstRunTest, WhatCannotBeOpenedIsSaidAndAskedForAgain) {
  std::filesystem::create_directory(path("empty"));
  const struct {
    std::string typed;
    const char* answer;
  } cases[] = {{"", "IDS_FIRST_NO_FOLDER"},
               {path("nothing"), "IDS_FIRST_NO_DATABASE"},
               {path("empty"), "IDS_FIRST_NO_DATABASE"},
               {"postgresql://user:secret@127.0.0.1:1/office/", nullptr}};
  for (const auto& [typed, answer] : cases) {
    QDialog* wizard = nullptr;
    QString said;
    const Script script({[&wizard, &typed](QDialog& dialog) {
                           wizard = &dialog;
                           next(dialog);
                           child<QRadioButton>(dialog, "open").setChecked(true);
                           next(dialog);
                           EXPECT_TRUE(child<QLineEdit>(dialog, "folder").hasFocus());
                           enter(dialog, "folder", typed);
                           QTimer::singleShot(0, &dialog, [&dialog] { next(dialog); });
                         },
                         [&wizard, &said](QDialog& message) {
                           said = message.property("text").toString();
                           click(message, "ok");
                           QTimer::singleShot(0, wizard, [wizard] {
                             EXPECT_TRUE(child<QLineEdit>(*wizard, "folder").isVisible());
                             wizard->reject();
                           });
                         }});
    EXPECT_FALSE(ui::firstRun(app, chosen));
    EXPECT_FALSE(said.isEmpty()) << typed;
    if (answer != nullptr) {
      EXPECT_EQ(said.left(10), ui::toQt(app.language().Translate(answer)).left(10)) << typed;
    }
    EXPECT_EQ(setting("PathDatabase"), "not stored");
  }
}

TEST_F(FirstRunTest, AnOldDatabaseInTheConfiguredFolderIsConvertedBesideIt) {
  const std::filesystem::path old = folder / "old";
  std::filesystem::create_directory(old);
  const auto found = std::filesystem::path(TALLYBOOK_SOURCE_DIR) / "tests/data/jet-files/text-extension/tallybook.mdb";
  std::filesystem::copy_file(found, old / "tallybook.mdb");
  foundation::MachineStore(folder / "machine.ini").writeString("general", "PathDatabase", old.string() + "/");
  ASSERT_TRUE(convert::isOldDatabase(old / "tallybook.mdb"));
  const Script script({[](QDialog& dialog) {
                         next(dialog);
                         EXPECT_TRUE(child<QRadioButton>(dialog, "convert").isChecked());
                         next(dialog);
                         next(dialog);
                         QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
                       },
                       [](QDialog& report) { click(report, "ok"); }});
  EXPECT_TRUE(ui::firstRun(app, chosen));
  EXPECT_EQ(setting("PathDatabase"), old.string() + "-new/");
  EXPECT_TRUE(std::filesystem::exists(old / "tallybook.mdb"));
}

// The databases cannot be opened: another place may be on a server.
TEST_F(FirstRunTest, AnotherPlaceCanBeTheAddressOfAServer) {
  const DatabaseFolder office;
  if (!office.onServer()) GTEST_SKIP() << "about a server";
  const Script script({[](QDialog& box) {
                         EXPECT_EQ(box.property("text").toString(), "the reason");
                         click(box, "chooseAddress");
                       },
                       [&office](QDialog& dialog) {
                         const auto type = [&dialog](const std::string& text) {
                           enter(dialog, "address", text);
                           click(dialog, "ok");
                         };
                         type("somewhere");
                         type("postgresql://nobody@%2Fnowhere/office/");
                         type(office.setting());  // without databases
                         schema::createMainDatabase(office / schema::kMainFile);
                         type(office.setting());
                       },
                       acknowledge("looks like postgresql://ana@server/office/"), acknowledge("cannot be reached"),
                       acknowledge("tallyctl init")});
  foundation::MachineStore store(folder / "machine.ini");
  foundation::ConfigManager settings(store);
  EXPECT_TRUE(ui::chooseDatabase(settings, "the reason", ui::Texts(app.language())));
  EXPECT_EQ(setting("PathDatabase"), office.setting());
}

TEST_F(FirstRunTest, WhoGivesUpKeepsThePlace) {
  const Script script(
      {[](QDialog& box) { click(box, "chooseAddress"); }, [](QDialog& dialog) { click(dialog, "cancel"); }});
  foundation::MachineStore store(folder / "machine.ini");
  foundation::ConfigManager settings(store);
  EXPECT_FALSE(ui::chooseDatabase(settings, "the reason", ui::Texts(app.language())));
  EXPECT_EQ(setting("PathDatabase"), "not stored");
}

}  // namespace
