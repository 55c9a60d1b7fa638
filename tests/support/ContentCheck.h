#pragma once
// ContentCheck: walks the game's content from its roots (the data lists, every map, interface
// file, sprite and script in the resource folder, the audio alias table) and records every
// name that does not resolve to a file that loads, as "<file>: <kind> "<name>" <why>".
// Names resolve the way the game resolves them: through the shared environment's search paths
// and the mounted bundles, so a test can put a broken copy of one file in front of the
// shipped ones and see the checker name it. Each name is checked once per walk.
#include <map>
#include <set>
#include <string>
#include <vector>

class KFDictionary;
class KFObject;

class ContentCheck {
public:
    // The kinds of name the content refers to.
    enum Kind {
        None,
        Image,
        Map,
        Entrance,
        Sprite,
        ActorSprite,
        DoorSprite,
        Interface,
        Script,
        Music,
        Sound,
        Font,
        Item,
        Spell,
        Recipe,
        Enemy,
        BattleBackground,
        Achievement,
        Member,
        DataFile,
    };

    // The interface files the game reads views and animator states from, by name.
    struct InterfaceNeeds {
        const char* file;
        std::vector<const char*> objectIDs;
        std::vector<const char*> states;
    };

    // `folder` is where the whole-folder walk lists maps, interfaces, sprites and scripts; the
    // names themselves resolve through the environment.
    explicit ContentCheck(const std::string& folder);

    // Everything, from the roots.
    void checkAll();
    void checkDataLists();
    void checkMap(const std::string& file);
    void checkInterface(const std::string& file);
    void checkInterfaceNeeds(const InterfaceNeeds& needs);
    void checkScriptFile(const std::string& file);
    // A chunk of Lua from `from` (a map's inline script, a tile script): it compiles and every
    // literal name given to a name-taking function resolves.
    void checkScriptText(const std::string& code, const std::string& from);
    void checkAudioAliases();
    // One name of a kind, referred to by `from`; `context` is the map of an entrance.
    void checkName(Kind kind, const std::string& name, const std::string& from, const std::string& context = "");

    // The interface table the game's screens read.
    static const std::vector<InterfaceNeeds>& interfaceTable();

    const std::vector<std::string>& problems() const { return mProblems; }
    // Every problem, one a line, or "" when there is none.
    std::string report() const;

private:
    void problem(const std::string& from, Kind kind, const std::string& name, const std::string& why);
    bool resolves(const std::string& name) const;
    bool imageLoads(const std::string& name) const;
    void checkImage(const std::string& name, const std::string& from);
    void checkSprite(const std::string& name, const std::string& from, Kind kind);
    void checkMusic(const std::string& name, const std::string& from);
    void checkSound(const std::string& name, const std::string& from);
    void checkAudioFile(const std::string& file, const std::string& name, const std::string& from, Kind kind);
    void checkFont(const std::string& name, float size, const std::string& from);
    void checkEnemy(const std::string& name, const std::string& from);
    void checkEntrance(const std::string& entrance, const std::string& map, const std::string& from);
    void checkSave(KFDictionary* save, const std::string& from, const std::string& entrance);
    void checkCombatant(KFDictionary* combatant, const std::string& from);
    void checkItems(KFDictionary* items);
    void checkSpells(KFDictionary* spells);
    void checkCraftingRecipes(KFDictionary* recipes);
    void checkLevels(KFDictionary* levels);
    void checkCredits();
    void checkAchievements(KFDictionary* platform);
    void checkMapObject(KFDictionary* object, const std::string& from);
    void checkEnemySets(KFObject* sets, const std::string& from);
    void checkTileProperties(KFDictionary* properties, const std::string& from);
    void checkViewTree(KFDictionary* view, const std::string& from);
    // The keys of a data list, loaded once; null when the list does not load.
    KFDictionary* dataList(const char* file);
    bool hasKey(const char* list, const std::string& key);
    std::vector<std::string> folderFiles(const char* extension) const;

    std::string mFolder;
    std::vector<std::string> mProblems;
    std::set<std::string> mChecked;
    std::map<std::string, KFDictionary*> mLists;

public:
    ContentCheck(const ContentCheck&) = delete;
    ContentCheck& operator=(const ContentCheck&) = delete;
    ~ContentCheck();
};

// The kind's name as the messages print it.
const char* contentKindName(ContentCheck::Kind kind);
