// Exporting a table as an HTML file with TableExportToHTML, on the served start page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, newPage, startSystem } from './support/system.mjs';

const LOGO = '/img/Vyrn_API_logo.png';

// The local date as the file name carries it, e.g. 20250131.
function localDate(date = new Date()) {
    const two = (n) => String(n).padStart(2, '0');
    return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
}

describe('table export', { timeout: 120000 }, () => {
    let system;
    let browser;

    before(async () => {
        system = await startSystem('export');
        browser = await launchBrowser();
    });

    after(async () => {
        await browser?.close();
        await system?.stop();
    });

    // Loads the start page, adds the table (rows given as HTML) and an export button, clicks the
    // button and returns the download's name and text and every text the button showed.
    async function exportTable(rowsHtml, filename) {
        const { context, page } = await newPage(browser);
        try {
            await page.goto(system.url('/index.html'));
            assert.equal(await page.evaluate(() => typeof TableExportToHTML), 'function');
            await page.evaluate(
                ({ rowsHtml, filename }) => {
                    document.body.insertAdjacentHTML(
                        'beforeend',
                        `<table id="exportProbe"><thead><tr><th>Camera</th><th>Thumbnail</th></tr></thead>` +
                            `<tbody>${rowsHtml}</tbody></table>` +
                            `<button type="button" id="exportProbeButton">Export Camera List</button>`,
                    );
                    const button = document.getElementById('exportProbeButton');
                    button.addEventListener('click', () => TableExportToHTML('exportProbe', filename));
                    // Every text the button is given, in order.
                    window.exportProbeTexts = [];
                    new MutationObserver((records) => {
                        for (const record of records) {
                            const texts =
                                record.type === 'characterData'
                                    ? [record.target.data]
                                    : [...record.addedNodes].map((node) => node.textContent);
                            for (const text of texts) {
                                const last = window.exportProbeTexts.at(-1);
                                if (text.trim() && text.trim() !== last) window.exportProbeTexts.push(text.trim());
                            }
                        }
                    }).observe(button, { childList: true, characterData: true, subtree: true });
                },
                { rowsHtml, filename },
            );

            const dayBefore = localDate();
            const [download] = await Promise.all([
                page.waitForEvent('download'),
                page.locator('#exportProbeButton').click(),
            ]);
            const dayAfter = localDate();
            await page.waitForFunction(
                () => document.getElementById('exportProbeButton').textContent.trim() === 'Export Complete',
            );
            const file = await download.path();
            const result = {
                name: download.suggestedFilename(),
                names: [`${filename}_${dayBefore}.html`, `${filename}_${dayAfter}.html`],
                html: fs.readFileSync(file, 'utf8'),
                texts: await page.evaluate(() => window.exportProbeTexts),
                cursors: await page.evaluate(() => [
                    getComputedStyle(document.documentElement).cursor,
                    getComputedStyle(document.body).cursor,
                ]),
                pageImage: await page.evaluate(() => document.querySelector('#exportProbe img')?.getAttribute('src')),
            };
            assert.deepEqual(page.outside, [], 'requests left 127.0.0.1');
            assert.deepEqual(page.errors, [], 'the page threw');
            return result;
        } catch (error) {
            error.message += `\n--- system output ---\n${system.logs()}`;
            throw error;
        } finally {
            await context.close();
        }
    }

    it('embeds the images as data URLs, names the file by date and ends with "Export Complete"', async () => {
        const logo = Buffer.from(await (await fetch(system.url(LOGO))).arrayBuffer());
        assert.ok(logo.length > 0, `${LOGO} is served`);

        const result = await exportTable(`<tr><td>Lobby</td><td><img src="${LOGO}" alt="Lobby"></td></tr>`, 'CameraList');

        assert.ok(result.names.includes(result.name), `file name ${result.name}, expected ${result.names[0]}`);
        assert.match(result.html, /^\s*<table[^>]*id="exportProbe"/, 'the file holds the table');
        assert.match(result.html, /<\/table>\s*$/);
        assert.match(result.html, /<td>Lobby<\/td>/);
        assert.doesNotMatch(result.html, /<link|<script|bootstrap/i, 'only the table, without style sheets');
        assert.ok(!result.html.includes(`src="${LOGO}"`), 'the image no longer points at the server');

        const embedded = /<img[^>]*\ssrc="data:([^;,"]*)((?:;[^,"]*)?),([^"]*)"/.exec(result.html);
        assert.ok(embedded, `an image with a data URL: ${result.html.slice(0, 400)}`);
        assert.equal(embedded[1], 'image/png');
        assert.equal(embedded[2], ';base64');
        assert.ok(Buffer.from(embedded[3], 'base64').equals(logo), 'the data URL holds the served image');
        assert.ok(result.pageImage.startsWith('data:image/png;base64,'), 'the page shows the embedded image too');

        assert.deepEqual(result.texts, ['0%', '100%', 'Export Complete']);
        assert.ok(!result.cursors.includes('progress'), `the cursor is reset: ${result.cursors}`);
    });

    it('exports a table without images at once: "0%", then "Export Complete"', async () => {
        const result = await exportTable('<tr><td>Server-1</td><td>no picture</td></tr>', 'ServerList');
        assert.ok(result.names.includes(result.name), `file name ${result.name}, expected ${result.names[0]}`);
        assert.match(result.html, /<td>Server-1<\/td>/);
        assert.deepEqual(result.texts, ['0%', 'Export Complete']);
    });
});
