// The items the shop sells: names, descriptions, pictures, prices and packs.
#include "content/shop/items.h"

namespace content {

// Supplies the shop's three items as constant data, with each function handing out one shared,
// read-only object that holds its texts in English and Arabic. Nothing is computed: prices and
// durations quoted in the texts are plain literals, to be kept in step by hand.
const game::Item& yumblerFruitItem() {
    // Built on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static const game::Item item{game::ItemType::YUMBLER_FRUIT,
                                 "Yumbler fruit",
                                 "ثمرة يمبلر",
                                 "Heals one hit during a game.",
                                 "تشفي ضربة واحدة أثناء اللعب.",
                                 "item1",
                                 1,
                                 1,
                                 "Buy a Yumbler fruit for 1 coin?",
                                 "هل تشتري ثمرة يمبلر مقابل عملة واحدة؟"};
    return item;
}

const game::Item& cruncherFruitItem() {
    // The price 3 stands both as a number and inside the two questions, so change all three
    // together.
    static const game::Item item{
        game::ItemType::CRUNCHER_FRUIT,
        "Doredero fruit",
        "ثمرة دوريديرو",
        "Turns you into the Doredero for 20 seconds: it eats rocks and bombs for points.",
        "تحوّلك إلى دوريديرو مدة 20 ثانية، فتأكل الصخور والقنابل وتكسب النقاط.",
        "doredero",
        3,
        1,
        "Buy a Doredero fruit for 3 coins?",
        "هل تشتري ثمرة دوريديرو مقابل 3 عملات؟"};
    return item;
}

const game::Item& luckyAmuletItem() {
    // The Arabic question states the price of 2 through the dual noun, without a digit, so a
    // search for "2" misses it.
    static const game::Item item{game::ItemType::LUKCY_AMULET,
                                 "Lucky amulet",
                                 "تميمة الحظ",
                                 "Brings good luck for 15 seconds.",
                                 "تجلب لك الحظ مدة 15 ثانية.",
                                 "lucky_amulet",
                                 2,
                                 1,
                                 "Buy a Lucky amulet for 2 coins?",
                                 "هل تشتري تميمة الحظ مقابل عملتين؟"};
    return item;
}

}  // namespace content
