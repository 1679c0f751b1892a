// The tag editor as a window (offscreen) and the tag the conversion builds from it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

#include <testsupport/tempdir.h>

#include "tests/find_widget.h"
#include "gui/tags/tag_editor_dialog.h"
#include "core/tags/tag_handover.h"

using namespace velmora;

#include "core/shell/program_paths.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/help.h"
#include "dialog_help.h"

using velmora::dialog_test::HelpOpensOverTheDialog;

// Drives TagEditorDialog through its child widgets, found by object name. It also checks the tags
// that TagForSource builds from the dialog's entries.
class TagsEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // The title and year fields allow 30 and 4 characters. The genre list holds 148 entries and
  // opens on index 1.
  void loading() {
    TagEditorDialog editor;
    QCOMPARE(editor.windowTitle(), QStringLiteral("MP3 tag editor"));
    QCOMPARE(Widget<QLabel>(&editor, "genreCaption")->text(), QStringLiteral("Genre"));
    QCOMPARE(Widget<QLineEdit>(&editor, "titleEdit")->maxLength(), 30);
    QCOMPARE(Widget<QLineEdit>(&editor, "yearEdit")->maxLength(), 4);
    QCOMPARE(Widget<QComboBox>(&editor, "genreList")->count(), 148);
    QCOMPARE(Widget<QComboBox>(&editor, "genreList")->currentIndex(), 1);
    QCOMPARE(Widget<QComboBox>(&editor, "genreList")->itemText(29), QStringLiteral("Jazz+Funk"));
    QVERIFY(Widget<QLineEdit>(&editor, "titleEdit")->text().isEmpty());
    QCOMPARE(Widget<QLineEdit>(&editor, "titleEdit")->toolTip(), QStringLiteral("Enter the name of the song"));
  }

  void onlyATitleTypedThenTwoMoreFiles() {
    TagEditorDialog editor;
    editor.show();
    // Only a title and genre 17 are entered, and Return accepts the dialog and hides it.
    QTest::keyClicks(Widget<QLineEdit>(&editor, "titleEdit"), QStringLiteral("My song"));
    Widget<QComboBox>(&editor, "genreList")->setCurrentIndex(17);
    QTest::keyClick(&editor, Qt::Key_Return);
    QVERIFY(editor.isHidden());

    // Three sources: a plain name, a name with dots inside it, and a base name of 40 characters.
    const QString sources[] = {QStringLiteral("/rec/one.wav"), QStringLiteral("/rec/Live.Set.01.wav"),
                               QStringLiteral("/rec/") + QString(40, QLatin1Char('n')) +
                                   QStringLiteral(".wav")};
    Id3v1Tag tags[3];
    // clearEntries after each file makes the second and third tags fall back to defaults. The
    // title comes from the file name without ".wav", the genre is 12, and a 40-character name is
    // cut to the 30 bytes of the title field.
    for (int i = 0; i < 3; ++i) {
      tags[i] = TagForSource(editor.entries(), sources[i]);
      editor.clearEntries();
    }
    QCOMPARE(TagText(tags[0].title), QStringLiteral("My song"));
    QCOMPARE(TagText(tags[0].artist), QStringLiteral("Unknown"));
    QCOMPARE(TagText(tags[0].album), QStringLiteral("Unknown"));
    QCOMPARE(TagText(tags[0].comment), QStringLiteral("Unknown"));
    QCOMPARE(QByteArray(tags[0].year, 4), QByteArray("Unk."));
    QCOMPARE(int(tags[0].genre), 17);
    QCOMPARE(TagText(tags[1].title), QStringLiteral("Live.Set.01"));
    QCOMPARE(int(tags[1].genre), 12);
    QCOMPARE(QByteArray(tags[2].title, 30), QByteArray(30, 'n'));
    QCOMPARE(int(tags[2].genre), 12);
    for (const Id3v1Tag& t : tags) QVERIFY(HasTagIdentifier(t));
    // Clearing also leaves the genre list with no selection.
    QCOMPARE(Widget<QComboBox>(&editor, "genreList")->currentIndex(), -1);
  }

  // Text typed into the genre box that matches no entry gives genre -1 in the entries, which
  // TagForSource turns into 12.
  void typedGenreWithoutEntryGivesOther() {
    TagEditorDialog editor;
    Widget<QLineEdit>(&editor, "artistEdit")->setText(QStringLiteral("Band"));
    Widget<QComboBox>(&editor, "genreList")->setEditText(QStringLiteral("Polka Metal Fusion"));
    const TagEntries entries = editor.entries();
    QCOMPARE(entries.genre, -1);
    QCOMPARE(int(TagForSource(entries, QStringLiteral("/x/a.wav")).genre), 12);
  }

  // Escape hides the dialog and empties every text field, but the selected genre 80 is kept.
  void cancelEmptiesTextsKeepsGenre() {
    TagEditorDialog editor;
    editor.show();
    Widget<QLineEdit>(&editor, "titleEdit")->setText(QStringLiteral("T"));
    Widget<QLineEdit>(&editor, "commentEdit")->setText(QStringLiteral("C"));
    Widget<QComboBox>(&editor, "genreList")->setCurrentIndex(80);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(editor.isHidden());
    const TagEntries entries = editor.entries();
    QVERIFY(entries.AllTextsEmpty());
    QCOMPARE(entries.genre, 80);
  }

  // preFill uses the given name unchanged as the title, "Unknown" for the other texts, "Unk." as
  // the year and 12 as the genre.
  void preFillOfTheMainWindow() {
    TagEditorDialog editor;
    editor.preFill(QStringLiteral("track.mp3"));
    const TagEntries e = editor.entries();
    QCOMPARE(e.title, QStringLiteral("track.mp3"));
    QCOMPARE(e.artist, QStringLiteral("Unknown"));
    QCOMPARE(e.year, QStringLiteral("Unk."));
    QCOMPARE(e.genre, 12);
  }
  // Both the help button and F1 must open help over the dialog, and each case gets a fresh dialog.
  void helpButtonAndF1OpenTheHelp() {
    TagEditorDialog dialog;
    HelpOpensOverTheDialog(dialog, [&dialog] { Widget<GraphicButton>(&dialog, "helpButton")->click(); });
    TagEditorDialog second;
    HelpOpensOverTheDialog(second, [&second] { QTest::keyClick(&second, Qt::Key_F1); });
  }
};

QTEST_MAIN(TagsEditorTest)
#include "tags_editor_test.moc"
