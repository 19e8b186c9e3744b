/*
 * Writes the tutorial's demo content as ten scenes in a fixed order, all through one DemoSeeder.
 * The scenes share its labels, so a later one can reply to, link or cite what an earlier one
 * wrote. After the introduction each scene starts its own clock phase, and those that write
 * thoughts choose their context with write_in. The first failure ends the seeding and is returned;
 * otherwise the result is the id of the app context.
 */
#include "core/tutorial/seed.h"

#include <array>

#include "core/services/vault_operations.h"
#include "core/tutorial/demo_seeder.h"

namespace mor {

namespace {

using enum EntryKind;

// The two friends of the weekend trip.
constexpr std::string_view kDriver = "Maya";
constexpr std::string_view kTrainFriend = "Jonas";

// The folder comes before the app context, which looks it up by label. The labels "app", "ml" and
// "trip" are the ones write_in is given later. No phase is started here, so these writes use the
// clock as it was handed in.
Status introduce(DemoSeeder& s) {
  MOR_TRY(s.folder("development", "Development"));
  MOR_TRY(s.context("app", kTutorialContextTitle,
                    "A small desktop app for keeping my reading list: fast, offline and just for me at first.",
                    "development"));
  MOR_TRY(s.context("ml", "Learn machine learning", "Working through the basics, one small experiment at a time.",
                    std::nullopt));
  return s.context("trip", "Plan a weekend trip", "Two nights by the coast with friends, in a few weeks.", std::nullopt);
}

// D2 shows both ways to respond to a question: D3 is an ordinary thought placed under it, while D4
// and D5 go through answer. D6 and D7 are linked to a notebook later, and D6 is also cited by the
// proposal.
Status desktop_app_begins(DemoSeeder& s) {
  s.clock().start_phase(72);
  s.write_in("app");
  MOR_TRY(s.thought("D1", Thought, "It should open instantly and work without the internet. Nothing fancy."));
  MOR_TRY(s.thought("D2", Question, "Which toolkit should I build it with?"));
  MOR_TRY(s.thought("D3", Thought, "Make a tiny window with each for half an hour before deciding.", "D2"));
  MOR_TRY(s.answer("D4", "D2",
                   "Lumenweave: the downloads stay small and the screens are web pages, which I already know how "
                   "to build."));
  MOR_TRY(s.answer("D5", "D2",
                   "Orbishell is easier to start with, but it carries its own browser, so the app would be much "
                   "bigger."));
  MOR_TRY(s.thought("D6", Thought,
                    "Lumenweave for the window and a single-file database for the data. No server and no accounts."));
  MOR_TRY(s.thought("D7", Fact, "The database keeps the whole reading list in one file on this computer."));
  MOR_TRY(s.thought("D8", Action, "Sketch the main screen on paper"));
  MOR_TRY(s.resolve("D8"));
  MOR_TRY(s.thought("D9", Action, "Get an empty window running"));
  return s.resolve("D9");
}

// M1, M5 and M6 are linked to the overfitting notebook later, so renaming one of them here means
// changing kOverfittingThoughts too.
Status machine_learning_begins(DemoSeeder& s) {
  s.clock().start_phase(50);
  s.write_in("ml");
  MOR_TRY(s.thought("M1", Fact, "Gradient descent moves the weights a small step against the gradient of the loss."));
  MOR_TRY(s.thought("M2", Action, "Finish the linear regression exercise"));
  MOR_TRY(s.resolve("M2"));
  MOR_TRY(s.thought("M3", Observation, "The learning rate mattered more than the number of layers."));
  MOR_TRY(s.thought("M4", Question, "Why did my validation loss rise while the training loss kept falling?"));
  MOR_TRY(s.answer("M5", "M4",
                   "Overfitting: the model started memorising the training set instead of the pattern."));
  MOR_TRY(s.thought("M6", Insight,
                    "Plotting both loss curves together shows problems that a single accuracy number hides."));
  // The phrase has to stay word for word in M6, or the whole seeding fails. In the text above it
  // starts at unit 9 and is 25 units long, giving the span [9, 34).
  return s.highlight("M6", "both loss curves together", "yellow");
}

Status weekend_trip(DemoSeeder& s) {
  s.clock().start_phase(45);
  s.write_in("trip");
  MOR_TRY(s.thought("T1", Thought, "Somewhere we can walk to the water and cook for ourselves."));
  MOR_TRY(s.thought("T2", Fact, "The ferry takes 40 minutes; the last one back leaves at 18:30."));
  MOR_TRY(s.thought("T3", Action, "Book the cottage"));
  MOR_TRY(s.resolve("T3"));
  MOR_TRY(s.thought("T4", Thought, "Leave on Friday evening and come back on Sunday."));
  MOR_TRY(s.thought("T5", Question, "Who is driving?"));
  // kDriver is a string_view, so it is made a string before the text is joined to it. The joined
  // text is a temporary that lives until the call returns.
  MOR_TRY(s.answer("T6", "T5", std::string(kDriver) + " drives: she has the bigger car and doesn't mind."));
  // A small tree: T8 and T10 sit under T7, and T9 under T8. Parents are written first because a
  // reply looks up its parent's label.
  MOR_TRY(s.thought("T7", Thought, "Packing"));
  MOR_TRY(s.thought("T8", Thought, "For the weather", "T7"));
  MOR_TRY(s.thought("T9", Thought, "Rain jackets, even if the forecast looks fine", "T8"));
  MOR_TRY(s.thought("T10", Action, "Borrow a second cool box", "T7"));
  return s.thought("T11", Action, "Check the Friday train times for " + std::string(kTrainFriend));
}

// D11, D12 and D13 form a chain under D10, and D14 starts a second branch there. The scene also
// covers the states a thought can be left in: D10 and D20 in progress, D16 considered and D17
// dropped. D10, D11, D16, D18, D19 and D20 are cited in kReleaseChecklist.
Status desktop_app_continues(DemoSeeder& s) {
  s.clock().start_phase(26);
  s.write_in("app");
  MOR_TRY(s.thought("D10", Action, "Build the add-book form"));
  MOR_TRY(s.thought("D11", Thought, "Only the title is required; everything else can come later.", "D10"));
  MOR_TRY(s.thought("D12", Thought, "Enter saves and leaves the form open for the next book.", "D11"));
  MOR_TRY(s.thought("D13", Thought, "Pasting a link could fill in the title on its own, one day.", "D12"));
  MOR_TRY(s.thought("D14", Thought, "Style it like the search box, so the two feel like one thing.", "D10"));
  MOR_TRY(s.in_progress("D10"));
  MOR_TRY(s.thought("D15", Insight, "Sketching the screen showed me that search matters more than folders."));
  MOR_TRY(s.highlight("D15", "search matters more than folders", "green"));
  MOR_TRY(s.thought("D16", Thought, "A dark theme can wait until the list itself works."));
  MOR_TRY(s.considered("D16"));
  MOR_TRY(s.thought("D17", Thought, "Share my reading list on social media"));
  MOR_TRY(s.drop("D17"));
  MOR_TRY(s.thought("D18", Action, "Make an installer"));
  MOR_TRY(s.thought("D19", Fact, "The computer warns people before running an installer that is not signed.", "D18"));
  MOR_TRY(s.thought("D20", Question, "Do I need to sync between two computers at all?"));
  return s.in_progress("D20");
}

Status machine_learning_continues(DemoSeeder& s) {
  s.clock().start_phase(22);
  s.write_in("ml");
  MOR_TRY(s.thought("M7", Action, "Try dropout on the digit classifier"));
  MOR_TRY(s.thought("M8", Thought, "Start at 0.2 and compare the two curves with the run without it.", "M7"));
  MOR_TRY(s.thought("M9", Thought, "Keep the random seed the same, or the comparison means nothing.", "M8"));
  MOR_TRY(s.in_progress("M7"));
  return s.thought("M10", Question, "When is a smaller model better than a bigger one?");
}

Status desktop_app_today(DemoSeeder& s) {
  s.clock().start_phase(4);
  // The scene before left "ml" as the current context; without this call D21 to D23 would be
  // written there.
  s.write_in("app");
  MOR_TRY(s.thought("D21", Question, "Should books be grouped by shelf or by tag?"));
  MOR_TRY(s.thought("D22", Thought, "Tags would let one book be in two places.", "D21"));
  return s.thought("D23", Thought, "First thing to show a friend: adding a book without touching the mouse.");
}

// Captures take no context, so write_in is not called. C4 comes before C5 and C6, which are placed
// under it, and only C5 of the two is marked done.
Status inbox(DemoSeeder& s) {
  s.clock().start_phase(3);
  MOR_TRY(s.capture("C1", "A shortcut that adds a book from any program"));
  MOR_TRY(s.capture("C2", "Read about learning-rate schedules"));
  MOR_TRY(s.capture("C3", "Ask " + std::string(kTrainFriend) + " whether the cottage has heating"));
  MOR_TRY(s.star("C3"));
  MOR_TRY(s.capture("C4", "Sort out the tax paperwork"));
  MOR_TRY(s.capture("C5", "Find last year's receipts", "C4"));
  MOR_TRY(s.capture("C6", "Download the bank statements", "C4"));
  MOR_TRY(s.done("C5"));
  return s.capture("C7", "Renew the library card before the trip");
}

// The last field is the row number of the parent: "Dropout" and "Early stopping" both name row 1,
// "What helps". A row inserted above that one shifts the numbers, and the order check notices only
// a parent that no longer comes earlier.
constexpr std::array<DemoNote, 4> kOverfittingNotes{{
    {"What it looks like",
     "Training loss keeps falling while validation loss turns upwards. The model is memorising the examples rather "
     "than learning the pattern in them.",
     std::nullopt},
    {"What helps", "More data, a smaller model, or something that makes memorising harder.", std::nullopt},
    {"Dropout",
     "Switching off a random share of units while training, so no single path can carry an answer. Start around 0.2 "
     "and compare with the same random seed.",
     1},
    {"Early stopping",
     "Stop when the validation loss has not improved for a few rounds, and keep the best weights.", 1},
}};
// Thoughts are linked in this order, one step apart, so M5 gets the earliest link time and M1 the
// latest.
constexpr std::array<std::string_view, 3> kOverfittingThoughts{"M5", "M6", "M1"};

// "Before the first release" goes under row 1, "Shipping".
constexpr std::array<DemoNote, 3> kDesktopNotes{{
    {"The stack",
     "Lumenweave for the window and a single-file database for the data. There is no server: the reading list "
     "stays on this computer.",
     std::nullopt},
    {"Shipping", "An installer built from the same project. Try it on a second computer before sharing it.",
     std::nullopt},
    {"Before the first release",
     "- Adding a book works with the keyboard alone\n- Search finds a book by any word in its title\n"
     "- The installer runs on a clean computer",
     1},
}};
constexpr std::array<std::string_view, 3> kDesktopThoughts{"D6", "D7", "D15"};

// Both friends' names are written out in these literals, so a change to kDriver or kTrainFriend
// has to be repeated here.
constexpr std::array<DemoNote, 2> kCoastNotes{{
    {"Getting there", "Train to the harbour, then the 40-minute ferry. The last ferry back is at 18:30.", std::nullopt},
    {"Who brings what", "Maya drives us there. Jonas may come by train on Friday.", std::nullopt},
}};
constexpr std::array<std::string_view, 1> kCoastThoughts{"T4"};

// Runs after the scenes that write thoughts, since the labels to link must exist by then. The
// three notebooks share one phase, each counting its times from where the previous one left the
// cursor. Only the coast notebook is kept out of knowledge.
Status notebooks(DemoSeeder& s) {
  s.clock().start_phase(2);
  MOR_TRY(s.notebook("Overfitting, in my own words", kOverfittingNotes, kOverfittingThoughts, true));
  MOR_TRY(s.notebook("Desktop app: design and how to ship it", kDesktopNotes, kDesktopThoughts, true));
  return s.notebook("Coast weekend", kCoastNotes, kCoastThoughts, false);
}

// A parent here is another row's id, not a row number as in DemoNote, so rows can be inserted
// without renumbering. The last two fields are labels from the app scenes, and proposal fails if
// one of them was never written.
constexpr std::array<DemoSource, 4> kReleaseChecklist{{
    {"root", std::nullopt, "Before the first release",
     "What your notes say still has to happen before a friend can try it.", "D6", "D15"},
    {"features", "root", "Adding and finding books",
     "Finish the add-book form with only the title required, then make search quick.", "D10", "D11"},
    {"packaging", "root", "Packaging",
     "Make an installer and check what the computer says when an unsigned one runs.", "D18", "D19"},
    {"later", "root", "Can wait", "A dark theme and syncing are not needed for a first version.", "D16", "D20"},
}};

// The app context is opened to AI and the client is given its permission before the proposal,
// which is made in that client's name.
Status assistant_proposal(DemoSeeder& s) {
  // The switch, the client and its permission share the phase's own time.
  s.clock().start_phase(1);
  const Vault& vault = s.clock().vault;
  MOR_ASSIGN(std::string app_id, s.id_of("app"));
  MOR_TRY(set_context_ai_enabled(vault, app_id, true));
  MOR_ASSIGN(AiClient client, register_ai_client(vault, "Example assistant"));
  MOR_TRY(set_client_may_propose(vault, client.id, true));
  // The client is registered directly and not by a seeder step, so its id is filed by hand;
  // proposal looks it up under this label.
  s.remember("assistant", client.id);
  return s.proposal("assistant", "Release checklist for the app", "tutorial-seed-1", kReleaseChecklist);
}

}  // namespace

// A failing scene leaves the rows of earlier scenes in the vault. prepare_tutorial_vault records
// the seed version only after success here, so such a vault is later recognised as unfinished.
Result<std::string> seed_tutorial(SeedClock& clock) {
  DemoSeeder s(clock);
  MOR_TRY(introduce(s));
  MOR_TRY(desktop_app_begins(s));
  MOR_TRY(machine_learning_begins(s));
  MOR_TRY(weekend_trip(s));
  MOR_TRY(desktop_app_continues(s));
  MOR_TRY(machine_learning_continues(s));
  MOR_TRY(desktop_app_today(s));
  MOR_TRY(inbox(s));
  MOR_TRY(notebooks(s));
  MOR_TRY(assistant_proposal(s));
  return s.id_of("app");
}

}  // namespace mor
