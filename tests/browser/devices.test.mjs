// The server list, the camera passwords with their thumbnails and export, and the lists page,
// end to end in the browser against the simulated VMS of each rule API generation.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, withAdministratorPage, withCheckedPage } from './support/system.mjs';
import { clearRequests, programSql } from './support/vms_requests.mjs';

const SERVERS = [
    { id: '{3f2a0000-0000-4000-8000-000000000011}', name: 'Yard NVR', status: 'Incompatible', platform: 'windows_x64', variant: 'Windows', variantVersion: '10.0.19045', endpoints: ['10.0.0.11:7001', '[fd00::11]:7001'] },
    { id: '{3f2a0000-0000-4000-8000-000000000012}', name: 'Old box', status: 'Offline', platform: 'linux_x64', variant: 'ubuntu', variantVersion: '18.04', endpoints: [] },
    { id: '{3f2a0000-0000-4000-8000-000000000013}', name: 'Spare <i>2</i>', status: 'Online', platform: 'linux_arm64', variant: 'debian', variantVersion: '12', endpoints: [] },
];

const id = (n) => `0b7c3a52-1111-4222-8333-9444555500${String(n).padStart(2, '0')}`;
const CAMERAS = [
    { id: id(1), vendor: 'axis', name: 'Gate', model: 'P1448', mac: 'AC-CC-8E-00-00-01', user: 'root', password: 'gate-pw', status: 'Online' },
    { id: id(2), vendor: 'Axis', name: 'Dock <1>', model: 'Q6135', mac: 'AC-CC-8E-00-00-02', user: 'admin', password: 'd&ck"pw', status: 'Recording' },
    { id: id(3), vendor: 'ACME', name: 'Lobby', model: 'X1', mac: '00-11-22-33-44-55', user: 'op', password: 'lobby-pw', status: 'Online' },
    { id: id(4), vendor: '', name: 'Yard', model: 'Generic', mac: '', user: '', password: '', status: 'Unauthorized' },
    { id: id(5), vendor: 'Bosch', name: 'Fence', model: 'Flexidome', mac: '00-07-5F-00-00-05', user: 'service', password: 'fence-pw', status: 'Offline' },
];
// The page's order: no vendor first, then by vendor and name in lower case.
const SORTED = ['Yard', 'Lobby', 'Dock <1>', 'Gate', 'Fence'];
const NO_IMAGE = new Set(['Yard', 'Fence']);

describe('device pages', { concurrency: true }, () => {
    for (const version of ['5.1.5', '6.2.0']) {
        describe(`device pages on VMS ${version}`, { timeout: 240000, concurrency: false }, () => {
            let system;
            let browser;

            before(async () => {
                system = await startSystem(`devices-${version}`, { version });
                browser = await launchBrowser();
                await system.control('POST', '/control/servers', SERVERS);
                await system.control('POST', '/control/devices', CAMERAS);
            });

            after(async () => {
                await browser?.close();
                await system?.stop();
            });

            const withPage = (body) => withAdministratorPage(browser, system, body);
            const cells = (page, table) =>
                page.evaluate(
                    (table) =>
                        [...document.querySelectorAll(`#${table} tbody tr`)].map((row) =>
                            [...row.cells].map((cell) => cell.textContent.replace(/\s+/g, ' ').trim()),
                        ),
                    table,
                );

            it('lists the servers to a visitor, sorted, without braces and with their badges', async () => {
                await withCheckedPage(browser, system, async (page) => {
                    await page.goto(system.url('/servers.html'));
                    const rows = await cells(page, 'servers');
                    const names = rows.map((row) => row[0]);
                    // debian, the simulator's own ubuntu 22.04 after 18.04, Windows last.
                    assert.deepEqual(names.filter((name) => name !== 'vms-sim'), ['Spare <i>2</i>', 'Old box', 'Yard NVR']);
                    assert.ok(names.indexOf('vms-sim') > names.indexOf('Old box') && names.indexOf('vms-sim') < names.indexOf('Yard NVR'));
                    const yard = rows.find((row) => row[0] === 'Yard NVR');
                    // The endpoints, which v2 lists at the top of a server and v4 under "network".
                    assert.deepEqual(yard, ['Yard NVR', 'windows_x64', 'Windows', '10.0.19045', 'Incompatible', '3f2a0000-0000-4000-8000-000000000011', '10.0.0.11:7001 [fd00::11]:7001']);
                    assert.deepEqual(rows.find((row) => row[0] === 'Old box').slice(5), ['3f2a0000-0000-4000-8000-000000000012', '']);
                    const own = rows.find((row) => row[0] === 'vms-sim');
                    assert.equal(own[6], `127.0.0.1:${system.sim.port}`);
                    const badge = (name) =>
                        page.locator('#servers tbody tr', { hasText: name }).locator('td:nth-child(5) .badge').getAttribute('class');
                    assert.match(await badge('Spare'), /text-bg-success/);
                    assert.match(await badge('Old box'), /text-bg-danger/);
                    assert.match(await badge('Yard NVR'), /text-bg-warning/);
                    assert.equal((await page.locator('#total-servers').textContent()).trim(), '4');
                });
            });

            it('shows the camera credentials only to a login, sorted, with thumbnails that load and enlarge', async () => {
                await withCheckedPage(browser, system, async (page) => {
                    await page.goto(system.url('/passwords.html'));
                    assert.match(await page.locator('main, body').first().textContent(), /Please Login\s+to view camera passwords/);
                    assert.equal(await page.locator('#cameras').count(), 0);
                });
                await withPage(async (page) => {
                    await page.goto(system.url('/passwords.html'));
                    const rows = await cells(page, 'cameras');
                    assert.deepEqual(rows.map((row) => row[1]), SORTED);
                    for (const row of rows) {
                        const camera = CAMERAS.find((c) => c.name === row[1]);
                        assert.deepEqual(row, [camera.vendor, camera.name, camera.user, camera.password, NO_IMAGE.has(camera.name) ? 'N/A' : '-']);
                    }
                    assert.equal((await page.locator('#thumbnails-state').textContent()).trim(), 'Disabled');

                    await Promise.all([page.waitForEvent('load'), page.getByRole('link', { name: 'Show Thumbnails' }).click()]);
                    assert.equal(new URL(page.url()).search, '?showThumbnails');
                    assert.equal((await page.locator('#thumbnails-state').textContent()).trim(), 'Enabled');
                    const images = page.locator('#cameras img');
                    assert.equal(await images.count(), 3);
                    for (let i = 0; i < 3; ++i) {
                        await images.nth(i).scrollIntoViewIfNeeded();
                        await page.waitForFunction((i) => {
                            const image = document.querySelectorAll('#cameras img')[i];
                            return image.complete && image.naturalWidth > 0;
                        }, i);
                    }
                    const widths = await images.evaluateAll((all) => all.map((image) => [image.naturalWidth, image.naturalHeight]));
                    assert.deepEqual(widths, [[320, 240], [320, 240], [320, 240]]);
                    for (const name of NO_IMAGE) {
                        assert.equal((await page.locator('#cameras tbody tr', { hasText: name }).locator('td').nth(4).textContent()).trim(), 'N/A');
                    }

                    await page.locator('#cameras tbody tr', { hasText: 'Dock' }).locator('img').click();
                    const dialog = page.locator('#thumbnailModal');
                    await dialog.waitFor({ state: 'visible' });
                    assert.equal((await dialog.locator('#thumbnailModalCaption').textContent()).trim(), 'Dock <1>');
                    await page.waitForFunction(() => {
                        const image = document.getElementById('thumbnailModalImage');
                        return image.complete && image.naturalWidth > 0;
                    });
                    await dialog.getByRole('button', { name: 'Close' }).last().click();
                    await dialog.waitFor({ state: 'hidden' });
                });
            });

            it('exports the camera table with the thumbnails embedded', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/passwords.html?showThumbnails'));
                    const pageRows = await cells(page, 'cameras');
                    const button = page.getByRole('button', { name: 'Export Camera List' });
                    await page.evaluate(() => {
                        window.exportTexts = [];
                        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Export Camera List'));
                        // Every text the button is given, in order: a batch of changes comes to
                        // the observer at once, so each change is read from its own record.
                        new MutationObserver((records) => {
                            for (const record of records) {
                                const texts =
                                    record.type === 'characterData'
                                        ? [record.target.data]
                                        : [...record.addedNodes].map((node) => node.textContent);
                                for (const text of texts) if (text.trim()) window.exportTexts.push(text.trim());
                            }
                        }).observe(button, { childList: true, characterData: true, subtree: true });
                    });
                    const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
                    await page.waitForFunction(() => window.exportTexts.at(-1) === 'Export Complete');
                    assert.match(download.suggestedFilename(), /^CameraList_\d{8}\.html$/);
                    const texts = await page.evaluate(() => window.exportTexts);
                    assert.deepEqual(texts.filter((t) => t.endsWith('%')), ['0%', '33%', '67%', '100%']);

                    const html = fs.readFileSync(await download.path(), 'utf8');
                    const sources = [...html.matchAll(/<img[^>]*\ssrc="([^"]*)"/g)].map((m) => m[1]);
                    assert.equal(sources.length, 3);
                    for (const source of sources) {
                        assert.match(source, /^data:image\/jpeg[^,]*;base64,\/9j\//, 'a JPEG as a data URL');
                    }
                    // The file's rows are the page's rows.
                    const fileRows = await page.evaluate((html) => {
                        const doc = new DOMParser().parseFromString(html, 'text/html');
                        return [...doc.querySelectorAll('tbody tr')].map((row) =>
                            [...row.cells].map((cell) => cell.textContent.replace(/\s+/g, ' ').trim()),
                        );
                    }, html);
                    assert.deepEqual(fileRows, pageRows);
                });
            });

            it('answers with empty tables while the VMS is down', async () => {
                await withPage(async (page) => {
                    await system.control('POST', '/control/faults', { down: true });
                    try {
                        await page.goto(system.url('/passwords.html?showThumbnails'));
                        assert.equal((await page.locator('#total-cameras').textContent()).trim(), '0');
                        assert.equal(await page.locator('#cameras tbody tr').count(), 0);
                        await page.goto(system.url('/servers.html'));
                        assert.equal((await page.locator('#total-servers').textContent()).trim(), '0');
                        assert.equal(await page.locator('#servers tbody tr').count(), 0);
                    } finally {
                        await system.control('POST', '/control/faults', { down: false });
                    }
                });
            });

            it('sends no VMS request for a thumbnail ID that is not a camera ID', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/passwords.html'));
                    await clearRequests(system);
                    for (const bad of ['../users', 'x?y', '..%2Fusers', `${id(1)}/../../users`]) {
                        const status = await page.evaluate(
                            async (target) => (await fetch(target)).status,
                            `/api/v1/?thumbnail=${bad}`,
                        );
                        assert.equal(status, 400, bad);
                    }
                    assert.deepEqual(await system.control('GET', '/control/requests'), []);
                });
            });

            it('shows the lists page empty and with entries', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/lists.html'));
                    assert.equal(await page.locator('table tbody tr').count(), 0);
                    assert.ok(await page.getByRole('columnheader', { name: 'Entry' }).isVisible());
                    programSql(system, "INSERT INTO lists (listName, value) VALUES ('plates', 'B-XY 12'), ('doors', '<east>')");
                    try {
                        await page.reload();
                        const rows = await page.evaluate(() =>
                            [...document.querySelectorAll('table tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
                        );
                        assert.deepEqual(rows, [['doors', '<east>'], ['plates', 'B-XY 12']]);
                    } finally {
                        programSql(system, 'DELETE FROM lists');
                    }
                });
            });
        });
    }
});
