// Each rule group's state in the VMS end to end: the list's badges after an apply and after
// "Check now", and the preview of applying a group, on the legacy and the modern rule API.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, withAdministratorPage } from './support/system.mjs';
import { canonical, clearRequests, saveForm } from './support/vms_requests.mjs';

const TIME = '\\d\\d:\\d\\d:\\d\\d';

for (const version of ['5.1.5', '6.2.0']) {
    const legacy = version < '6.1';

    describe(`rule-group states on VMS ${version}`, { timeout: 120000 }, () => {
        let system;
        let browser;
        const ids = {};

        // In the VMS: Door, Light and Siren on. Night: Door off, Light and Siren on.
        // Day: Door and Light on, Siren off.
        before(async () => {
            system = await startSystem(`rule-group-state-${version}`, { version });
            browser = await launchBrowser();
            for (const [key, comment] of [['door', 'Door contact'], ['light', 'Yard light'], ['siren', 'Siren']]) {
                ids[key] = (await system.control('POST', '/control/rules', ruleShape(comment, true))).id;
            }
            await withAdministratorPage(browser, system, async (page) => {
                for (const [name, on] of [['Night', ['light', 'siren']], ['Day', ['door', 'light']]]) {
                    const form = page.locator('form#profile_form');
                    await page.goto(system.url('/profiles.html?new'));
                    await form.locator('[name="profile_name"]').fill(name);
                    for (const key of ['door', 'light', 'siren']) {
                        await form.locator(`input[name="rule_include"][value="${ids[key]}"]`).check();
                        await form.locator(`input[name="rule_enable"][value="${ids[key]}"]`).setChecked(on.includes(key));
                    }
                    await saveForm(page, form);
                }
            });
        });

        after(async () => {
            await browser?.close();
            await system?.stop();
        });

        function ruleShape(comment, enabled, id) {
            const rule = legacy
                ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: !enabled, comment }
                : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
            return id ? { id, ...rule } : rule;
        }

        // The group's state beside its name in the list, as shown.
        const stateOf = async (page, group) =>
            (
                await page
                    .locator('.accordion-item', { has: page.locator(`a[href="/profiles.html?edit&name=${group}"]`) })
                    .locator('.group-state')
                    .innerText()
            )
                .replace(/\s+/g, ' ')
                .trim();

        // The simulator's requests other than reads since the log was cleared: none may come from a
        // preview.
        const writes = async () =>
            (await system.control('GET', '/control/requests'))
                .filter((r) => !r.internal && r.method !== 'GET')
                .map((r) => `${r.method} ${r.target}`);

        it('applying Night shows Night "In effect" and Day "Differs"; "Check now" sees a rule switched in the VMS', async () => {
            await withAdministratorPage(browser, system, async (page) => {
                await page.goto(system.url('/profiles.html'));
                await Promise.all([
                    page.waitForURL(/\/profiles\.html$/),
                    page.locator('a[href="/api/v1/?eventrules&enable&id=Night"]').click(),
                ]);
                assert.match(await stateOf(page, 'Night'), new RegExp(`^In effect as of ${TIME}$`));
                assert.match(await stateOf(page, 'Day'), new RegExp(`^Differs 2 of 3 rules differ as of ${TIME}$`));
                const badge = page.locator('.accordion-item', { has: page.getByText('Night', { exact: true }) });
                assert.equal(await badge.locator('.badge.text-bg-success').innerText(), 'In effect');

                // Light switched off in the VMS: the list keeps what it read until "Check now".
                await system.control('POST', '/control/rules', ruleShape('Yard light', false, ids.light));
                await page.reload();
                assert.match(await stateOf(page, 'Night'), /^In effect/);
                await Promise.all([
                    page.waitForURL(/\/profiles\.html$/),
                    page.getByRole('button', { name: 'Check now' }).click(),
                ]);
                assert.match(await stateOf(page, 'Night'), new RegExp(`^Differs 1 of 3 rules differ as of ${TIME}$`));
                assert.equal(
                    await page
                        .locator('.accordion-item', { has: page.locator('a[href="/profiles.html?edit&name=Night"]') })
                        .locator('.badge.text-bg-warning')
                        .innerText(),
                    'Differs',
                );
                assert.match(await stateOf(page, 'Day'), new RegExp(`^Differs 3 of 3 rules differ as of ${TIME}$`));
            });
        });

        it('the preview lists exactly the rules that applying Day changes, writes nothing, and "Apply now" applies', async () => {
            await withAdministratorPage(browser, system, async (page) => {
                await page.goto(system.url('/profiles.html'));
                await clearRequests(system);
                await Promise.all([
                    page.waitForURL(/\/profiles\.html\?preview&name=Day$/),
                    page.locator('a[href="/profiles.html?preview&name=Day"]').click(),
                ]);
                // Now: Door off, Light off, Siren on; Day: Door on, Light on, Siren off.
                const rows = await page.locator('#preview_changes tbody tr[data-rule-id]').evaluateAll((trs) =>
                    trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.innerText.trim())),
                );
                assert.deepEqual(rows, [
                    ['Door contact', 'Disabled', 'Enabled'],
                    ['Siren', 'Enabled', 'Disabled'],
                    ['Yard light', 'Disabled', 'Enabled'],
                ]);
                assert.deepEqual(await writes(), [], 'the preview wrote to the VMS');

                const api = await page.evaluate(async () => (await fetch('/api/v1/?preview&id=Day')).json());
                assert.deepEqual(api, {
                    group: 'Day',
                    changes: [
                        { id: canonical(ids.door), comment: 'Door contact', from: false, to: true },
                        { id: canonical(ids.siren), comment: 'Siren', from: true, to: false },
                        { id: canonical(ids.light), comment: 'Yard light', from: false, to: true },
                    ],
                    unchanged: 0,
                    missing: [],
                });
                assert.deepEqual(await writes(), [], 'the API wrote to the VMS');

                await Promise.all([
                    page.waitForURL(/\/profiles\.html$/),
                    page.getByRole('link', { name: 'Apply now' }).click(),
                ]);
                assert.match(await stateOf(page, 'Day'), new RegExp(`^In effect as of ${TIME}$`));
                const byId = Object.fromEntries(
                    (await system.control('GET', '/control/rules')).map((rule) => [canonical(rule.id), rule]),
                );
                const enabled = (key) => (legacy ? !byId[canonical(ids[key])].disabled : byId[canonical(ids[key])].enabled);
                assert.deepEqual([enabled('door'), enabled('light'), enabled('siren')], [true, true, false]);
            });
        });
    });
}
