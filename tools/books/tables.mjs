// The decisions behind the book texts: how each book is cut, which slips of the source are
// mended, which characters are swapped for ones the program can show, which readings of the
// converter are corrected. They live here, not in the data files, so that a rerun of
// prepare.mjs makes the same files again and data/books/NOTES.md can list every one of them.

// Shelf order. The title is the book's own; the key names its folder.
export const shelf = [
  { key: 'shenglv', title: '声律启蒙' },
  { key: 'sanzijing', title: '三字经' },
  { key: 'dizigui', title: '弟子规' },
  { key: 'qianziwen', title: '千字文' },
  { key: 'qianjiashi', title: '千家诗' },
  { key: 'tangshi', title: '唐诗三百首' },
];

// 声律启蒙: pieces whose last pair the source divides otherwise than 4 + 6 or 4 + 7 characters.
// Cutting them by the count would split words ("行无踪居，无庐颂成酒德"), so these follow the
// source's own division; the cut still checks that the source puts its marks exactly there.
export const shenglvLastPair = {
  '上卷 五 微 其二': { shape: [6, 4], why: 'a 6 + 4 pair (吟成赏月之诗，只愁月堕); 10 characters as in 4 + 6, but a cut after the fourth would split 之诗' },
  '上卷 十一 真 其一': { shape: [3, 3, 4], why: 'three phrases (行无踪，居无庐，颂成酒德); 10 characters as in 4 + 6, but a cut after the fourth would split 居无庐' },
  '上卷 十五 删 其二': { shape: [5, 4], why: 'a 5 + 4 pair (栖迟避世人，草衣木食); 9 characters, so no 4 + k cut exists' },
  '下卷 六 麻 其三': { shape: [4, 5], why: 'a 4 + 5 pair (书箧琴囊，乃士流活计); 9 characters, so no 4 + k cut exists' },
  '下卷 九 青 其三': { shape: [4, 5], why: 'a 4 + 5 pair (一枰决胜，棋子分黑白); 9 characters, so no 4 + k cut exists' },
  '下卷 十二 侵 其二': { shape: [7, 4], why: 'a 7 + 4 pair (书生惜壮岁韶华，寸阴尺璧); 11 characters as in 4 + 7, but a cut after the fourth would split 壮岁' },
  '下卷 十三 覃 其二': { shape: [7, 4], why: 'a 7 + 4 pair (攘鸡非君子所为，但当月一); 11 characters as in 4 + 7, but a cut after the fourth would split 君子' },
  '下卷 十五 咸 其一': { shape: [6, 4], why: 'a 6 + 4 pair (破的而探牛心，豪矜王济); 10 characters as in 4 + 6, but a cut after the fourth would split 牛心' },
};

// Where a piece starts: the piece begins with the stanza (三字经, 弟子规) or couplet (千字文) that
// holds this phrase. Cuts fall where a theme ends; 千字文's follow its changes of rhyme first.
export const sanzijingStarts = [
  '人之初', // why children must be taught
  '玉不琢', // the young learn manners before knowledge
  '一而十', // numbers, the three powers, seasons and directions
  '曰水火', // five elements, virtues, grains, beasts, feelings, sounds
  '高曾祖', // the nine generations and the ten duties (ends on the two-phrase stanza)
  '凡训蒙', // how to teach: the Four Books
  '孝经通', // the Six Classics: changes, documents, rites
  '曰国风', // odes, annals and their commentaries, the philosophers
  '自羲农', // history: the sage kings to Zhou
  '王纲坠', // Eastern Zhou to the Three Kingdoms
  '宋齐继', // the Southern and Northern dynasties to the Five Dynasties
  '炎宋兴', // Song to the end of Ming
  '清太祖', // Qing, and how to read history
  '昔仲尼', // those who studied hard in spite of everything
  '苏老泉', // those who began late or young
  '蔡文姬', // girls and a child official (ends on the two-phrase stanza)
  '犬守夜', // closing exhortation
];

export const diziguiStarts = {
  '总叙': ['弟子规'],
  '入则孝': ['父母呼', '事虽小', '亲有过'], // obeying; conduct towards parents; remonstrance, illness, mourning
  '出则弟': ['兄道友', '路遇长'], // brothers and elders at home; elders outside
  '谨': ['朝起早', '年方少', '事勿忙'], // the day, washing, dress, food; bearing; affairs and things of others
  '信': ['凡出言', '凡道字', '若衣服'], // speaking; judging others; faults
  '泛爱众': ['凡是人', '人不闲', '凡取与'], // regard for all; others' faults and merits; giving and taking
  '亲仁': ['同是人'],
  '余力学文': ['不力行', '房室清'], // how to read; keeping the desk and books
};

export const qianziwenStarts = [
  // -ang: heaven, earth, the early rulers, the body and its virtues
  '天地玄黄', '金生丽水', '龙师火帝', '爱育黎首', '盖此身发', '罔谈彼短',
  // -ing: the gentleman's conduct
  '景行维贤', '资父事君', '容止若思',
  // -i: rites and kinship
  '乐殊贵贱', '交友投分',
  // -ing: the capital, the court, ministers, wars, the land
  '都邑华夏', '肆筵设席', '府罗将相', '磻溪伊尹', '晋楚更霸', '九州禹迹',
  // entering tone: farming and self-examination
  '治本于农', '聆音察理',
  // -iao: a quiet life
  '索居闲处', '渠荷的历',
  // -ang: household life
  '耽读玩市', '妾御绩纺', '嫡后嗣续',
  // -iao: talents, time, and the close
  '布射僚丸', '指薪修祜',
];

// Slips of the source and of the conversion, mended in the text. `at` is the text around the
// slip as it stands before the mend (it must occur `count` times, default once, in the book's
// lines, or in its headings when `heading` is set); `from` within it becomes `to`.
// kind: 'slip' (a misprint in the source), 'opencc' (the conversion to simplified characters
// chose wrongly or left a variant), 'variant' (a variant form where the book's usual text has
// the standard character), 'title' (a heading cut short or garbled in the source), 'poet' (a
// poem credited to the wrong poet).
export const mends = [
  // 声律启蒙
  { book: 'shenglv', at: '奉壁对探镮', from: '壁', to: '璧', kind: 'slip', why: 'the jade disc 蔺相如 carried (奉璧), not a wall' },
  { book: 'shenglv', at: '人称连壁', from: '壁', to: '璧', kind: 'slip', why: '连璧, "paired jades", the name given to 潘岳 and 夏侯湛' },
  { book: 'shenglv', at: '日暧园林', from: '暧', to: '暖', kind: 'slip', why: 'the usual text is 日暖园林花易赏 (warm sun), answering 雪寒村舍' },
  { book: 'shenglv', at: '龙生矫', from: '生', to: '夭', kind: 'slip', why: 'the usual text is 龙夭矫 (the dragon writhes), answering 虎咆哮' },
  { book: 'shenglv', at: '每馎糟', from: '馎', to: '餔', kind: 'slip', why: 'the source prints 餺 (a cake) for 餔 (bū, to eat): 餔糟, from 渔父 "何不餔其糟"; 餔 is kept in its GBK form because its simplified form 𫗦 is not in GBK' },
  { book: 'shenglv', at: '震对干', from: '干', to: '乾', kind: 'opencc', why: 'the trigram 乾 (qián), paired with 离, 坎 and 震; the conversion took it for 乾 "dry"' },
  { book: 'shenglv', at: '对雕镂', from: '镂', to: '楼', kind: 'slip', why: 'the usual text is 绮阁对雕楼, two buildings; 镂 (to carve) also breaks the 尤 rhyme' },
  { book: 'shenglv', at: '頳鳞', from: '頳', to: '赪', kind: 'opencc', why: '頳 is a variant of 赪 (chēng, red) that the conversion leaves as it is' },
  { book: 'shenglv', at: '虎爪对龙麟', from: '麟', to: '鳞', kind: 'slip', why: 'the usual text is 虎爪对龙鳞, dragon scales facing tiger claws, both parts of a beast; 麟 is the qilin' },
  { book: 'shenglv', at: '苏子黄岗', from: '岗', to: '冈', kind: 'variant', why: 'the place 黄冈 (Huánggāng), where 苏轼 wrote his 赤壁赋; the source prints the variant 崗, which the conversion makes 岗 (gǎng, a post)' },
  // 三字经
  { book: 'sanzijing', at: '茍', from: '茍', to: '苟', count: 2, kind: 'slip', why: '茍 (jì, "be careful") is printed for 苟 (gǒu, "if")' },
  { book: 'sanzijing', at: '祥训诂', from: '祥', to: '详', kind: 'slip', why: '详训诂, explain the glosses in detail' },
  { book: 'sanzijing', at: '三易祥', from: '祥', to: '详', kind: 'slip', why: '三易详, the three books of changes in detail' },
  { book: 'sanzijing', at: '周撤东', from: '撤', to: '辙', kind: 'slip', why: '周辙东, the Zhou carriages (court) moved east' },
  { book: 'sanzijing', at: '能赋碁', from: '碁', to: '棋', kind: 'variant', why: '碁 is the old variant of 棋; 李泌 wrote a poem on chess (能赋棋)' },
  // 弟子规
  { book: 'dizigui', at: '随劄记', from: '劄', to: '札', kind: 'opencc', why: '札记, notes; the conversion leaves the traditional 劄' },
  // 千字文
  { book: 'qianziwen', at: '玉出崐冈', from: '崐', to: '昆', kind: 'variant', why: '崐 is a variant of 昆 (the 昆仑 hills, 昆冈)' },
  { book: 'qianziwen', at: '林臯幸即', from: '臯', to: '皋', kind: 'variant', why: '臯 is a variant of 皋 (林皋, the wooded bank)' },
  { book: 'qianziwen', at: '竝皆佳妙', from: '竝', to: '并', kind: 'opencc', why: '竝 is the old form of 并; the conversion leaves it' },
  { book: 'qianziwen', at: '解徂谁逼', from: '徂', to: '组', kind: 'slip', why: '解组, untying the seal ribbon, that is leaving office; 徂 (to go) makes no sense here' },
  // 千家诗
  { book: 'qianjiashi', at: '晴光转绿苹', from: '苹', to: '蘋', kind: 'opencc', why: '蘋 (pín), a water plant, not 苹 (píng, apple); the conversion merges them, and the rhyme (真) wants pín' },
  { book: 'qianjiashi', at: '白苹吹尽', from: '苹', to: '蘋', kind: 'opencc', why: '白蘋 (pín), a water plant, not 苹 (píng, apple); the conversion merges them' },
  { book: 'qianjiashi', at: '双双呜玉珂', from: '呜', to: '鸣', kind: 'slip', why: 'the bridle jades ring (鸣玉珂); 呜 is a sob' },
  { book: 'qianjiashi', at: '孤篷万里征', from: '篷', to: '蓬', kind: 'slip', why: '孤蓬, the lone tumbleweed; 唐诗三百首 has the same line with 蓬' },
  { book: 'qianjiashi', at: '萧萧斑马鸣', from: '斑', to: '班', kind: 'slip', why: '班马, the horse leaving the herd; 唐诗三百首 has the same line with 班' },
  { book: 'qianjiashi', at: '升沈应已定', from: '沈', to: '沉', kind: 'opencc', why: '沈 for 沉 (rise and fall); the conversion leaves the old form' },
  { book: 'qianjiashi', at: '夜沈沈', from: '沈沈', to: '沉沉', kind: 'opencc', why: '沈 for 沉 (the deep night); the conversion leaves the old form' },
  { book: 'qianjiashi', at: '三郎沈醉', from: '沈', to: '沉', kind: 'opencc', why: '沈 for 沉 (dead drunk); the conversion leaves the old form' },
  { book: 'qianjiashi', at: '诗思浮沈', from: '沈', to: '沉', kind: 'opencc', why: '沈 for 沉 (floating and sinking); the conversion leaves the old form' },
  { book: 'qianjiashi', at: '因风想玉坷', from: '坷', to: '珂', kind: 'slip', why: '玉珂, the bridle jades; 唐诗三百首 has the same line with 珂' },
  { book: 'qianjiashi', at: '分曹限紫薇', from: '薇', to: '微', kind: 'slip', why: '紫微, the secretariat (here across the court from 丹陛); 唐诗三百首 has 紫微' },
  { book: 'qianjiashi', at: '乾坤日月浮', from: '月', to: '夜', kind: 'slip', why: '乾坤日夜浮, "day and night"; 唐诗三百首 has the same line with 夜' },
  { book: 'qianjiashi', at: '与梅井作', from: '井', to: '并', kind: 'slip', why: '并作, "together make"; 井 (a well) is a misprint' },
  { book: 'qianjiashi', at: '落落疏廉', from: '廉', to: '帘', kind: 'slip', why: '疏帘, the open blind the moonlight comes through' },
  { book: 'qianjiashi', at: '鹦鹉州', from: '州', to: '洲', kind: 'slip', why: '鹦鹉洲, the islet; 唐诗三百首 has 洲' },
  { book: 'qianjiashi', at: '习静合朝槿', from: '合', to: '观', kind: 'slip', why: '观朝槿, watching the morning hibiscus; 唐诗三百首 has 观' },
  { book: 'qianjiashi', at: '月坡堤上', from: '坡', to: '陂', kind: 'slip', why: 'the poem is on 月陂 (the Moon Pond), as its title says' },
  { book: 'qianjiashi', at: '拂署流', from: '署', to: '曙', kind: 'slip', why: '拂曙, at dawn' },
  { book: 'qianjiashi', heading: true, at: '九日蓝耕会饮', from: '耕', to: '田', kind: 'slip', why: '蓝田, the county of the poem\'s 蓝水 and 玉山; 千家诗 titles it 九日蓝田会饮' },
  { book: 'qianjiashi', heading: true, at: '和晋陵陆承相', from: '陆承相', to: '陆丞早春游望', kind: 'title', why: 'the poem answers one by 陆, assistant magistrate (丞) of 晋陵, on a spring outing; the source prints 陆承相, as if he were a chief minister (丞相), and leaves out 早春游望. 唐诗三百首 has the full title, and at nine characters it still fits the heading' },
  { book: 'qianjiashi', heading: true, at: '咏华清宫 王建', from: '王建', to: '杜常', kind: 'poet', why: 'the poem (行尽江南数十程) is 杜常\'s 华清宫, under his name in 全唐诗 卷七百三十一 (also in the chinese-poetry package); 王建\'s 华清宫 is another poem (酒幔高楼一百家)' },
  { book: 'qianjiashi', heading: true, at: '杜少府之任蜀州', from: '杜', to: '送杜', kind: 'title', why: 'the title is 送杜少府之任蜀州; the source lost its first word' },
  { book: 'qianjiashi', heading: true, at: '张佑', from: '佑', to: '祜', kind: 'slip', why: 'the poet is 张祜' },
  { book: 'qianjiashi', heading: true, at: '谢眺北楼', from: '眺', to: '朓', kind: 'slip', why: 'the poet 谢朓 built the tower; 眺 (to gaze) is a misprint' },
  { book: 'qianjiashi', heading: true, at: '与史朗中', from: '朗', to: '郎', kind: 'slip', why: '郎中 (an office): 史郎中 is 史钦' },
  { book: 'qianjiashi', heading: true, at: '李嘉佑', from: '佑', to: '祐', kind: 'slip', why: 'the poet is 李嘉祐' },
  { book: 'qianjiashi', heading: true, at: '观书有感（其一）', from: '（其一）', to: '·其一', kind: 'title', why: 'written like the other numbered poems of a set, without brackets' },
  // 唐诗三百首
  { book: 'tangshi', at: '晴光转绿苹', from: '苹', to: '蘋', kind: 'opencc', why: '蘋 (pín), a water plant, not 苹 (píng, apple); the conversion merges them, and the rhyme (真) wants pín' },
  { book: 'tangshi', at: '相思愁白苹', from: '苹', to: '蘋', kind: 'opencc', why: '白蘋 (pín), a water plant, not 苹 (píng, apple); the conversion merges them, and the rhyme (真) wants pín' },
  { book: 'tangshi', at: '残霄犹得', from: '霄', to: '宵', kind: 'slip', why: '残宵, the end of the night' },
  { book: 'tangshi', at: '分曹射复', from: '复', to: '覆', kind: 'opencc', why: '射覆, guessing what lies under a cover (覆), a party game; the source prints 覆 and the conversion makes it 复 (again)' },
  { book: 'tangshi', at: '人事依依', from: '依依', to: '音书', kind: 'slip', why: '人事音书漫寂寥: the affairs of men and the letters of friends alike come to nothing; 依依 is not the text of 阁夜' },
  { book: 'tangshi', heading: true, at: '送李少府贬峡中王少府贬', from: '王少府贬', to: '王少府贬长沙', kind: 'title', why: 'the title broke off after 贬; its full form (in the source\'s subtitle) ends 贬长沙' },
  { book: 'tangshi', heading: true, at: '江州重别薛六柳', from: '柳', to: '柳八二员外', kind: 'title', why: 'the title broke off inside a name (薛六, 柳八); its full form is in the source\'s subtitle' },
];

// Characters that GBK or one of the fonts the program draws with lacks, mostly because OpenCC
// writes them in the forms of the newest standard. Each is kept in a form GBK and all three
// fonts have: mostly the traditional form, which is also what GB-era simplified texts print.
export const glyphChoices = [
  { from: '𪭢', to: '摐', why: '摐摐 (the sound of bells and drums); 𪭢 is the newest simplified form' },
  { from: '㶉', to: '鸂', why: '鸂鶒 (a mandarin-duck-like bird); 㶉 is outside GBK' },
  { from: '𫛶', to: '鶒', why: '鸂鶒; 𫛶 is the newest simplified form' },
  { from: '𫛳', to: '鵩', why: '鵩鸟 (the owl of 贾谊\'s rhapsody); 𫛳 is the newest simplified form' },
  { from: '𪻐', to: '瑲', why: '瑲琤 (the tinkle of jade); 𪻐 is the newest simplified form' },
  { from: '𪾢', to: '睍', why: '睍睆 (the oriole\'s clear song); 𪾢 is the newest simplified form' },
  { from: '𪩘', to: '巘', why: '巘, a steep peak; 𪩘 is the newest simplified form' },
  { from: '𣲗', to: '湋', why: 'the poet 耿湋; 𣲗 is the newest simplified form' },
  { from: '𬨎', to: '輶', why: '易輶攸畏 (a light carriage); 𬨎 is the newest simplified form' },
  // The two AR PL fonts were drawn for traditional characters and lack a few simplified ones.
  { from: '峣', to: '嶢', why: '岧嶢 (towering); the AR PL fonts lack the simplified 峣' },
  { from: '箓', to: '籙', why: '授籙 (a Taoist register); the AR PL fonts lack the simplified 箓' },
  { from: '醿', to: '醾', why: '酴醾 (a climbing rose); the AR PL fonts lack the variant 醿, and 醾 is the standard form' },
  { from: '昚', to: '慎', why: 'the poet 刘昚虚, also written 刘眘虚 and 刘慎虚: 昚 and 眘 are old forms of 慎, and the AR PL fonts have neither' },
];

// Readings of the converter corrected in a new companion (<n>.pinyin.txt) when prepare.mjs
// makes it. Each names the syllable by its character: the `nth` (default 1st) occurrence of
// `char` in the line. Only readings the sense settles beyond doubt are here; the rest are for
// the reviewer (see each book's rhymes.md).
const HUAN = 'here 还 is "to return" (huán), not "still" (hái)';
const NEVER_NEUTRAL = 'a rhyming line never ends on a neutral tone';
const YISHANG_RHYME = `衣裳 at a rhyme: 裳 on its own is cháng (sháng is no reading of it); ${NEVER_NEUTRAL}`;
export const readingFixes = [
  // 声律启蒙
  { book: 'shenglv', volume: '上卷', piece: 8, line: 10, char: '降', from: 'jiang4', to: 'xiang2', why: '子婴降: 子婴 surrendered (xiáng)' },
  { book: 'shenglv', volume: '上卷', piece: 21, line: 10, char: '都', from: 'dou1', to: 'du1', why: '三都: the three capitals of 左思\'s rhapsody' },
  { book: 'shenglv', volume: '上卷', piece: 44, line: 8, char: '还', from: 'hai2', to: 'huan2', why: `合浦珠还, the pearls came back; ${HUAN}` },
  { book: 'shenglv', volume: '下卷', piece: 16, line: 12, char: '琶', from: 'pa5', to: 'pa2', why: NEVER_NEUTRAL },
  { book: 'shenglv', volume: '下卷', piece: 22, line: 6, char: '行', from: 'hang2', to: 'xing2', why: '同行: walking together' },
  { book: 'shenglv', volume: '下卷', piece: 27, line: 10, char: '蓂', from: 'mi4', to: 'ming2', why: '祥蓂: the calendar plant 蓂荚 (míng)' },
  { book: 'shenglv', volume: '下卷', piece: 34, line: 6, char: '曾', from: 'ceng2', to: 'zeng1', why: '曾参: the surname 曾 (zēng)' },
  { book: 'shenglv', volume: '下卷', piece: 34, line: 6, char: '参', from: 'can1', to: 'shen1', why: '曾参, the disciple 曾子 (Zēng Shēn)' },
  { book: 'shenglv', volume: '下卷', piece: 35, line: 5, char: '曾', from: 'ceng2', to: 'zeng1', why: '曾点: the surname 曾 (zēng)' },
  { book: 'shenglv', volume: '下卷', piece: 37, line: 'heading', char: '覃', from: 'qin2', to: 'tan2', why: 'the rhyme 覃 (tán); qín is only the surname' },
  { book: 'shenglv', volume: '下卷', piece: 38, line: 'heading', char: '覃', from: 'qin2', to: 'tan2', why: 'the rhyme 覃 (tán); qín is only the surname' },
  { book: 'shenglv', volume: '下卷', piece: 39, line: 'heading', char: '覃', from: 'qin2', to: 'tan2', why: 'the rhyme 覃 (tán); qín is only the surname' },
  { book: 'shenglv', volume: '下卷', piece: 38, line: 2, char: '覃', from: 'qin2', to: 'tan2', why: '恩覃: favour spreading far (tán)' },
  { book: 'shenglv', volume: '下卷', piece: 42, line: 8, char: '厌', nth: 1, from: 'yan4', to: 'yan1', why: '厌厌 (yān yān), calm and long, from the 诗经 line 厌厌夜饮' },
  { book: 'shenglv', volume: '下卷', piece: 42, line: 8, char: '厌', nth: 2, from: 'yan4', to: 'yan1', why: '厌厌 (yān yān), calm and long, from the 诗经 line 厌厌夜饮' },
  { book: 'shenglv', volume: '下卷', piece: 42, line: 12, char: '占', from: 'zhan4', to: 'zhan1', why: '爻占: divining by the lines of the hexagrams (zhān)' },
  // 三字经: 一 where the narration's tone rule for it does not fit, pinned (README: "The narration
  // speaks reviewed pinyin").
  { book: 'sanzijing', volume: '全文', piece: 3, line: 1, char: '一', from: 'yi1', to: 'yi1=', why: '一而十: counting, one, ten, a hundred; the rule would make it yì before 而' },
  { book: 'sanzijing', volume: '全文', piece: 11, line: 5, char: '一', from: 'yi1', to: 'yi1=', why: '一土宇: "united the land", a verb; the rule would make it yì before 土' },
  { book: 'sanzijing', volume: '全文', piece: 13, line: 3, char: '一', from: 'yi1', to: 'yi1=', why: '廿一史: the number twenty-one, whose last digit keeps yī; the rule knows 十 but not 廿' },
  // 千家诗
  { book: 'qianjiashi', volume: '五言绝句', piece: 20, line: 4, char: '还', from: 'hai2', to: 'huan2', why: `往还, coming and going; ${HUAN}` },
  { book: 'qianjiashi', volume: '七言绝句 一', piece: 6, line: 4, char: '都', from: 'dou1', to: 'du1', why: '皇都: the capital' },
  { book: 'qianjiashi', volume: '七言绝句 三', piece: 13, line: 4, char: '浪', from: 'lang4', to: 'lang2', why: '沧浪 (cāng láng), the river' },
  { book: 'qianjiashi', volume: '七言绝句 三', piece: 18, line: 4, char: '行', from: 'hang2', to: 'xing2', why: '自在行: the ship moves freely' },
  { book: 'qianjiashi', volume: '五言律诗', piece: 42, line: 4, char: '重', from: 'zhong4', to: 'chong2', why: '城阙重: the city walls rise tier on tier' },
  // 唐诗三百首
  { book: 'tangshi', volume: '七言绝句 一', piece: 11, line: 2, char: '还', from: 'hai2', to: 'huan2', why: `一日还, back in a day; ${HUAN}` },
  { book: 'tangshi', volume: '五言律诗 一', piece: 10, line: 4, char: '还', from: 'hai2', to: 'huan2', why: `相与还, going home together; ${HUAN}` },
  { book: 'tangshi', volume: '五言律诗 一', piece: 14, line: 2, char: '还', from: 'hai2', to: 'huan2', why: `北还, going back north; ${HUAN}` },
  { book: 'tangshi', volume: '五言律诗 一', piece: 30, line: 4, char: '行', from: 'hang2', to: 'xing2', why: '月同行: the moon went along with us' },
  { book: 'tangshi', volume: '五言律诗 二', piece: 13, line: 2, char: '还', from: 'hai2', to: 'huan2', why: `醉还, going home drunk; ${HUAN}` },
  { book: 'tangshi', volume: '五言律诗 二', piece: 26, line: 6, char: '还', from: 'hai2', to: 'huan2', why: `孤棹还, a lone boat coming back; ${HUAN}` },
  { book: 'tangshi', volume: '五言律诗 二', piece: 34, line: 8, char: '裳', from: 'shang5', to: 'chang2', why: YISHANG_RHYME },
  { book: 'tangshi', volume: '七言律诗 一', piece: 12, line: 2, char: '缝', from: 'feng4', to: 'feng2', why: '夜深缝: sewing (féng) late at night' },
  { book: 'tangshi', volume: '七言律诗 一', piece: 22, line: 6, char: '还', from: 'hai2', to: 'huan2', why: `未还, not yet home; ${HUAN}` },
  { book: 'tangshi', volume: '七言律诗 二', piece: 2, line: 2, char: '裳', from: 'shang5', to: 'chang2', why: YISHANG_RHYME },
  { book: 'tangshi', volume: '七言律诗 二', piece: 12, line: 8, char: '裳', from: 'shang5', to: 'chang2', why: YISHANG_RHYME },
  { book: 'tangshi', volume: '七言律诗 二', piece: 22, line: 4, char: '头', from: 'tou5', to: 'tou2', why: `石头, the city 石头城; ${NEVER_NEUTRAL}` },
];

// 声律启蒙: the historical rhyme categories hold words whose Mandarin finals drifted apart.
// A line-final reading in one of these groups is a true rhyme of the old sound system: the
// check lists it as decided, not as a fault.
export const shenglvOldRhymes = {
  江: ['ONG'], // 淙 cong among -ang
  支: ['EI'], // 碑 眉 龟 among -i
  微: ['I'], // 稀 衣 矶 among -ei/-ui
  齐: ['EI'], // 圭 闺 among -i
  佳: ['AI', 'E', 'O'], // 淮 钗 鞋 阶 蜗 among -a
  灰: ['AI'], // 开 台 来 among -ui
  元: ['EN'], // 魂 门 村 among -uan
  麻: ['E', 'O'], // 斜 嗟 车 蛇 among -a
};

// In 绝句 and 律诗 the same drift: pairs of Mandarin rhyme groups that rhymed in Tang and Song.
export const poemOldRhymes = [
  ['I', 'EI'], ['AI', 'EI'], ['A', 'E'], ['A', 'O'], ['E', 'O'], ['AN', 'EN'], ['AI', 'E'], ['AI', 'A'],
  ['OU', 'U'], // 浮 among -ou
];

// Decisions on flagged rhymes that need a reader, not a rule: book key, volume name, piece
// number, line number, reading → why the reading stands (or what was done).
export const rhymeDecisions = [
  { book: 'shenglv', volume: '上卷', piece: 33, line: 8, reading: 'bing1', decision: '冰 is not of the 真 rhyme, but it is the text\'s own word (冉冉一溪冰, in the usual editions too); the reading stands' },
];
