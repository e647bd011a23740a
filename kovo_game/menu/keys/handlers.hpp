// The pages whose keys belong to a handler of their own, as the page table names them
// (PageRow::keys): each hands the handler of page_keys.hpp or questions.hpp the navigation's
// resources it reads. Navigation calls the top page's, once a frame, and returns right after.
#pragma once

#include "kovo_game/menu/keys/nav.hpp"
#include "kovo_game/pages/page.hpp"

namespace kovo_game::menu::handlers {

// Rewards and RewardAsk.
void rewards(Nav& nav, const Page& page);
// EditMoves, MoveList, MoveAsk and MoveGallery.
void moves(Nav& nav, const Page& page);
// Options and OptionsCancelAsk.
void options(Nav& nav, const Page& page);
// Trax and TraxAsk.
void trax(Nav& nav, const Page& page);
// Credits and CreditsRoll.
void credits(Nav& nav, const Page& page);
// BallerEditor.
void baller_editor(Nav& nav, const Page& page);
// BallerWizard at the page's step (at most 8) for its slot.
void baller_wizard(Nav& nav, const Page& page);
// BallerAsk.
void baller_ask(Nav& nav, const Page& page);

}  // namespace kovo_game::menu::handlers
