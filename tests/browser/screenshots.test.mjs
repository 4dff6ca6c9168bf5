// Screenshots of the pages for people to look at, in $VYRN_BUILD_DIR/screenshots/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, logIn, screenshotDir, startSystem, withCheckedPage } from './support/system.mjs';

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

describe('screenshots', { timeout: 120000 }, () => {
    let system;
    let browser;

    before(async () => {
        system = await startSystem('screenshots');
        browser = await launchBrowser();
    });

    after(async () => {
        await browser?.close();
        await system?.stop();
    });

    async function shoot(page, name) {
        await page.evaluate(() => document.fonts.ready);
        const file = path.join(screenshotDir(), name);
        fs.rmSync(file, { force: true });
        await page.screenshot({ path: file, fullPage: true });
        const written = fs.readFileSync(file);
        assert.ok(written.length > 1000 && written.subarray(0, 8).equals(PNG_SIGNATURE), `${file} is a PNG`);
    }

    it('of the start page, the login page before and after logging in, and the rule groups', async () => {
        const viewport = { width: 1280, height: 800 };
        await withCheckedPage(
            browser,
            system,
            async (page) => {
                assert.equal((await page.goto(system.url('/'))).status(), 200);
                await shoot(page, 'start-page.png');

                assert.equal((await page.goto(system.url('/login.html'))).status(), 200);
                await page.locator('form#loginForm, form[name="loginForm"]').waitFor({ state: 'visible' });
                await shoot(page, 'login-page.png');

                await logIn(page, system, system.sim.adminName, system.sim.adminPassword);
                await page.getByText('Logged In', { exact: true }).waitFor({ state: 'visible' });
                await shoot(page, 'login-page-logged-in.png');

                assert.equal((await page.goto(system.url('/profiles.html?new'))).status(), 200);
                await page.getByText('Rule Group Configuration').waitFor({ state: 'visible' });
                await shoot(page, 'rule-group-new.png');
            },
            { viewport },
        );
    });
});
