// The timer and schedule status pages as data: every card's table rows (each a list of cell texts)
// by the card's title, and the page's text. Read at once after loading, then left for a blank
// page, so the status page's own reload 5 s later cannot cut into a later navigation.
export async function readStatusCards(page, url) {
    await page.goto(url);
    const shown = await page.evaluate(() => {
        const cards = {};
        for (const card of document.querySelectorAll('.card')) {
            const title = card.querySelector('.card-header')?.textContent.trim();
            if (!title || title in cards) continue;
            cards[title] = [...card.querySelectorAll('tbody tr')].map((tr) =>
                [...tr.cells].map((td) => td.textContent.trim()),
            );
        }
        return { cards, text: document.body.textContent };
    });
    await page.goto('about:blank');
    return shown;
}

// A card's rows, none when the page has no card of that title.
export function cardRows(shown, title) {
    return shown.cards[title] ?? [];
}

// The recent actions' rows without their first cell (the time).
export function recentActions(shown) {
    return cardRows(shown, 'Recent Actions').map((cells) => cells.slice(1));
}
