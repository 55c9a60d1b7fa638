#pragma once
// BattleCommandHandler: the queue of one battle's commands. It runs one command at a time,
// paces them against the battle screen's text box, and asks the battle for the next turn
// whenever the queue runs dry. Every battle text goes through it. Without a screen no text
// is shown and commands follow each other as fast as they finish.
#include "foundation/KFArray.h"
#include <vector>

#include "foundation/KFRef.h"

class Battle;
class BattleCombatants;
class BattleCommand;
class BattleTextListener;
class BattleScreen;

class BattleCommandHandler : public KFObject {
public:
    BattleCommandHandler(Battle* battle, BattleScreen* viewController);
    BattleCommandHandler(const BattleCommandHandler&) = delete;
    BattleCommandHandler& operator=(const BattleCommandHandler&) = delete;

    Battle* battle() const { return mBattle; }
    BattleScreen* viewController() const { return mViewController; }
    // Not retained.
    void setViewController(BattleScreen* viewController) { mViewController = viewController; }
    BattleCommand* currentCommand() const { return mCurrentCommand; }
    BattleCombatants* combatants() const;
    // Not retained; hears every line shown and every text command run.
    void setTextListener(BattleTextListener* listener) { mTextListener = listener; }
    BattleTextListener* textListener() const { return mTextListener; }

    // Replaces whatever the screen's text box showed; 0 means the box waits for the player.
    void showText(const KFString& text, float autoAdvanceTime);
    void addCommand(BattleCommand* command);
    void insertCommands(const KFArray& commands, u32 index);
    // A command has finished: the next starts now, or once the text box has shown its line.
    void startNextCommand();
    void startNextCommandNow();
    // Empties the queue and forgets the current command without finishing it.
    void removeAllCommands();
    void update(float dt);
    // The lists a finishing command gathers its follow-ups in, taken and given back so that
    // the turns of a battle make none once its first have; a finish that starts the next
    // command, which finishes in turn, takes a second while the first is still in use.
    KFRef<KFArray> takeList();
    // Emptied and kept for the next taker; a list somebody else still holds is left to them.
    void giveBackList(KFRef<KFArray> list);

    const KFArray& queue() const { return mQueue; }
    bool isWaitingForTextbox() const { return mWaitingForTextbox; }
    float startDelay() const { return mStartDelay; }

    ~BattleCommandHandler() override;

private:
    bool isTextboxFinished() const;
    void setCurrentCommand(BattleCommand* command);

    KFArray mQueue;
    std::vector<KFRef<KFArray>> mSpareLists;
    KFRef<BattleCommand> mCurrentCommand;
    bool mWaitingForTextbox;
    float mStartDelay;
    Battle* mBattle;
    BattleScreen* mViewController;
    BattleTextListener* mTextListener;
};
