#pragma once
// BattleConsole: the battle screen's console. It owns the text box that shows the battle's
// lines (never presented: its container lives in the screen's "consoleView"), paces the skip
// button's presses and skips the running command once its line has been read. The command
// handler's lines reach it through the screen (BattleScreen::showConsoleText); the command
// menu and the target selection clear it and write their readouts into it.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class BattleViewController;
class KUView;
class TextboxOverlayViewController;

class BattleConsole : public KFObject {
public:
    // The screen is not retained: it owns the console and tells which battle a skip acts on.
    explicit BattleConsole(BattleViewController* screen);
    BattleConsole(const BattleConsole&) = delete;
    BattleConsole& operator=(const BattleConsole&) = delete;

    virtual TextboxOverlayViewController* textbox() const { return mTextbox; }
    // The console view the text box stands in; null until placed.
    virtual KUView* consoleView() const { return mConsoleView; }
    // Moves the text box's container into the console, its own background hidden; null (a
    // screen without a "consoleView") or a text box without "container" leaves it unplaced.
    virtual void placeIn(KUView* consoleView);
    // The screen's views are gone: nothing is placed any more.
    virtual void forgetPlace();

    // Replaces the line; the text box takes it even before the console is placed and shows it
    // once it is.
    virtual void showText(const KFString& text, float letterDuration, float autoAdvanceTime);
    // A readout, not a message: shown whole at once, the messages' pace kept.
    virtual void showReadout(const KFString& text);
    // The text box is emptied; the console takes no taps.
    virtual void clear();
    virtual void setTakesTaps(bool takes);
    // The line has been shown whole: nothing to reveal, scroll or turn. An unplaced console
    // has nothing to show.
    virtual bool isFinished() const;

    // A skip press: first completes what the console shows; once all of it is read, skips the
    // running command when it may be. A second press within the pause is the same press.
    virtual void continueOrSkip();
    // A new appearance takes its first press at once.
    virtual void resetSkipDelay() { mSkipDelay = 0; }
    // Steps the text box (it is not presented) and the skip pause.
    virtual void update(float elapsed);

    ~BattleConsole() override;

private:
    BattleViewController* mScreen;
    KFRef<TextboxOverlayViewController> mTextbox;
    KUView* mConsoleView;
    KUView* mContainer;
    float mSkipDelay;
};
